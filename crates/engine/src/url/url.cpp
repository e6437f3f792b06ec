/*
 * Turns written addresses into Url values and resolves references against them. Url::parse first
 * tries written_form, a short way for plain http and https text; the rest is split by hand, gets
 * its host checked and is read by curl from a rebuilt text. Both ways end in from_parts, while
 * addresses without "//" go to opaque_from. render then writes text_ from the parts, so whatever
 * changes a part must call it again, as the with_ methods do on their copies.
 */
#include "jvr_engine/url/url.hpp"
#include "kiln_text/ascii.hpp"
#include "kiln_text/hex.hpp"
#include "kiln_text/utf8.hpp"

#include <curl/curl.h>
#include <unicode/uidna.h>

#include <algorithm>
#include <array>
#include <charconv>
#include <memory>

namespace jvr_engine::url {
namespace {

struct CurlUrlFree {
  void operator()(CURLU* u) const { curl_url_cleanup(u); }
};
using CurlUrl = std::unique_ptr<CURLU, CurlUrlFree>;

// Frees curl's string on every way out of `part`, also when copying it throws.
struct CurlText {
  char* text = nullptr;
  ~CurlText() { curl_free(text); }
};

// The part as curl holds it, escapes left encoded since no flag asks for decoding. A missing part
// and a failed call both give no value; the callers choose what stands in.
std::optional<std::string> part(CURLU* u, CURLUPart which) {
  CurlText got;
  if (curl_url_get(u, which, &got.text, 0) != CURLUE_OK || got.text == nullptr) {
    return std::nullopt;
  }
  return std::string(got.text);
}

// Schemes that need "//" and a host, and for which a backslash before the query counts as a slash.
// "file" is not among them.
bool special(std::string_view scheme) {
  return scheme == "http" || scheme == "https" || scheme == "ftp" || scheme == "ftps" ||
         scheme == "ftpes" || scheme == "ws" || scheme == "wss";
}

bool ascii_space(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v';
}

std::string_view trimmed(std::string_view text) {
  while (!text.empty() && ascii_space(text.front()))
    text.remove_prefix(1);
  while (!text.empty() && ascii_space(text.back()))
    text.remove_suffix(1);
  return text;
}

// A control character (C0, DEL, C1) or a byte that is not well-formed UTF-8: what a written
// address never stands for, and what would act on a screen, a terminal or a log reader.
bool holds_non_text(std::string_view text) {
  for (std::size_t i = 0; i < text.size();) {
    const auto c = static_cast<unsigned char>(text[i]);
    if (c < 0x80) {
      if (c < 0x20 || c == 0x7F) return true;
      ++i;
      continue;
    }
    const auto point = kiln_text::code_point_at(text, i);
    // The controls U+0080 to U+009F take two bytes in UTF-8, so they show only after decoding: C2
    // 85 is U+0085.
    if (!point.valid || point.value <= 0x9F) return true;
    i += point.length;
  }
  return false;
}

// What a browser drops from a link on a page before it reads it.
std::string_view without_breaks(std::string_view text, std::string& cleaned) {
  auto is_break = [](char c) { return c == '\t' || c == '\n' || c == '\r'; };
  // Without a break nothing is copied. Otherwise the result points into `cleaned`, which the
  // caller must keep as long as the view.
  if (std::ranges::none_of(text, is_break)) return text;
  cleaned.clear();
  cleaned.reserve(text.size());
  for (char c : text) {
    if (!is_break(c)) cleaned.push_back(c);
  }
  return cleaned;
}

// "%" is not listed, so escapes already written stay as they are: "a b%20" becomes "a%20b%20", not
// "a%20b%2520".
bool unsafe(char ch) {
  const auto c = static_cast<unsigned char>(ch);
  return c <= 0x20 || c >= 0x7F || c == '"' || c == '<' || c == '>' || c == '`';
}

// Appends the text with the bytes that never stand unencoded in a written address encoded;
// the runs between them go in whole.
void append_encoded(std::string& out, std::string_view text) {
  // Start of the bytes not yet copied; it moves past each byte that was encoded.
  std::size_t run = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (!unsafe(text[i])) continue;
    out.append(text.substr(run, i - run));
    out.push_back('%');
    kiln_text::append_hex(out, static_cast<unsigned char>(text[i]), kiln_text::HexCase::upper);
    run = i + 1;
  }
  out.append(text.substr(run));
}

std::string encode_unsafe(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  append_encoded(out, text);
  return out;
}

// Characters no host name holds once its escapes are decoded.
bool forbidden_in_host(char ch) {
  const auto c = static_cast<unsigned char>(ch);
  if (c <= 0x20 || c == 0x7F) return true;
  // "%" is listed because the host was decoded once already: "%2525" leaves "%25", which would be
  // read as an escape again later.
  for (char bad : std::string_view("#%/:<>?@[\\]^|")) {
    if (ch == bad) return true;
  }
  return false;
}

// Host names to their ASCII form the way browsers do (UTS #46, non-transitional), escapes
// decoded first so that the written form reads back to itself.
std::expected<std::string, UrlError> host_to_ascii(std::string_view written) {
  // Declared out here because `host` may point into it until the end.
  std::string decoded;
  std::string_view host = written;
  // An address in brackets needs its colons, which the check below refuses, so it is only put in
  // lower case.
  if (!written.starts_with('[')) {
    if (written.find('%') != std::string_view::npos) {
      decoded = percent_decode(written);
      host = decoded;
    }
    // Decoding can bring in what the check of the whole address couldn't see: "%0A" becomes a line
    // feed.
    if (holds_non_text(host)) return std::unexpected(UrlError::NotText);
    if (std::ranges::any_of(host, forbidden_in_host)) return std::unexpected(UrlError::BadHost);
  }
  bool ascii =
      std::ranges::all_of(host, [](char c) { return static_cast<unsigned char>(c) < 0x80; });
  if (ascii || host.starts_with('[')) return kiln_text::ascii_lower(host);
  // ICU calls do nothing when the status they are given is already a failure, so it must start as
  // zero.
  UErrorCode status = U_ZERO_ERROR;
  std::unique_ptr<UIDNA, decltype(&uidna_close)> idna(
      uidna_openUTS46(UIDNA_NONTRANSITIONAL_TO_ASCII | UIDNA_CHECK_BIDI, &status), uidna_close);
  if (U_FAILURE(status)) return std::unexpected(UrlError::BadHost);
  // A longer result sets ICU's overflow status, a failure too, and the host is refused rather than
  // cut short.
  std::array<char, 512> out{};
  UIDNAInfo info = UIDNA_INFO_INITIALIZER;
  int32_t length =
      uidna_nameToASCII_UTF8(idna.get(), host.data(), static_cast<int32_t>(host.size()), out.data(),
                             static_cast<int32_t>(out.size()), &info, &status);
  // ICU reports a failed call in `status` but a name that breaks the rules in info.errors; both
  // must be looked at.
  if (U_FAILURE(status) || info.errors != 0) return std::unexpected(UrlError::BadHost);
  return std::string(out.data(), static_cast<std::size_t>(length));
}

// A letter, then letters, digits, "+", "-" or "." up to a colon. "a/b:c" has none, because the
// slash comes first; "localhost:80" does have one, "localhost".
bool has_scheme(std::string_view text) {
  if (text.empty() || !std::isalpha(static_cast<unsigned char>(text[0]))) return false;
  for (std::size_t i = 1; i < text.size(); ++i) {
    char c = text[i];
    if (c == ':') return true;
    if (!std::isalnum(static_cast<unsigned char>(c)) && c != '+' && c != '-' && c != '.') {
      return false;
    }
  }
  return false;
}

// The folder part of a path: everything up to and including its last "/".
std::string_view folder_of(std::string_view path) {
  // "/a/b" gives "/a/" and "/a/" gives itself.
  auto slash = path.rfind('/');
  return slash == std::string_view::npos ? std::string_view("/") : path.substr(0, slash + 1);
}

// Printable ASCII that no step of the parse changes or splits at before the path.
bool kept_byte(char ch) {
  const auto c = static_cast<unsigned char>(ch);
  return c > 0x20 && c < 0x7F && c != '"' && c != '<' && c != '>' && c != '`' && c != '\\';
}

// A host name that is neither a number (curl writes those as dotted IPv4), nor escaped, nor in
// capitals, nor beyond ASCII, and has no empty label.
bool plain_host(std::string_view host) {
  // The first character must be a letter, which sends "127.1" to the full parse.
  if (host.empty() || host.front() < 'a' || host.front() > 'z' || host.back() == '.') return false;
  char last = 0;
  for (char c : host) {
    const bool ok =
        (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || (c == '.' && last != '.');
    if (!ok) return false;
    last = c;
  }
  return true;
}

// The path must start with "/". Curl would resolve "/a/../b" to "/b", so a path with such a
// segment isn't in its final form.
bool has_dot_segment(std::string_view path) {
  for (std::size_t slash = 0; slash != std::string_view::npos;) {
    const std::size_t next = path.find('/', slash + 1);
    // At the last segment `next` is npos; the length is then too large and substr stops at the end
    // of the path.
    const std::string_view segment = path.substr(slash + 1, next - std::min(next, slash + 1));
    if (segment == "." || segment == "..") return true;
    slash = next;
  }
  return false;
}

}  // namespace

std::string message(UrlError error) {
  switch (error) {
    case UrlError::Empty:
      return "empty address";
    case UrlError::Malformed:
      return "malformed address";
    case UrlError::BadPort:
      return "invalid port number";
    case UrlError::BadHost:
      return "invalid host name";
    case UrlError::NotText:
      return "the address holds control characters or bytes that aren't text";
  }
  return "malformed address";
}

// 0 stands for a scheme without a known port.
std::uint16_t default_port(std::string_view scheme) {
  if (scheme == "http" || scheme == "ws") return 80;
  if (scheme == "https" || scheme == "wss") return 443;
  if (scheme == "ftp" || scheme == "ftpes") return 21;
  if (scheme == "ftps") return 990;
  return 0;
}

// No value only means that the full parse has to decide, not that the address is bad.
std::optional<Url> Url::written_form(std::string_view text) {
  std::string_view scheme;
  if (text.starts_with("https://")) {
    scheme = "https";
  } else if (text.starts_with("http://")) {
    scheme = "http";
  } else {
    return std::nullopt;
  }
  if (!std::ranges::all_of(text, kept_byte)) return std::nullopt;
  const std::string_view rest = text.substr(scheme.size() + 3);
  const std::size_t auth_end = static_cast<std::size_t>(
      std::ranges::find_if(rest, [](char c) { return c == '/' || c == '?' || c == '#'; }) -
      rest.begin());
  const std::string_view authority = rest.substr(0, auth_end);
  const std::size_t colon = authority.find(':');
  // Without a colon, substr takes the whole authority. A user part fails here or at the port, as
  // "@" fits neither.
  const std::string_view host = authority.substr(0, colon);
  if (!plain_host(host)) return std::nullopt;
  std::optional<std::uint16_t> port;
  if (colon != std::string_view::npos) {
    const std::string_view digits = authority.substr(colon + 1);
    unsigned value = 0;
    auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
    if (digits.empty() || digits.front() == '0' || ec != std::errc() ||
        end != digits.data() + digits.size() || value > 65535 || value == default_port(scheme)) {
      return std::nullopt;
    }
    port = static_cast<std::uint16_t>(value);
  }
  std::string_view tail = rest.substr(auth_end);
  std::optional<std::string> fragment;
  // The fragment is cut off first because a "?" behind "#" belongs to it: "/a#b?c" has no query.
  if (const auto hash = tail.find('#'); hash != std::string_view::npos) {
    fragment = tail.substr(hash + 1);
    tail = tail.substr(0, hash);
  }
  std::optional<std::string> query;
  if (const auto question = tail.find('?'); question != std::string_view::npos) {
    query = tail.substr(question + 1);
    tail = tail.substr(0, question);
  }
  if (!tail.starts_with('/') || has_dot_segment(tail)) return std::nullopt;
  auto url = from_parts(std::string(scheme), std::string(), std::nullopt, std::string(host), port,
                        std::string(tail), std::move(query), std::move(fragment));
  // The parts written back must give the text itself, or the whole parse decides.
  if (!url || url->str() != text) return std::nullopt;
  return std::move(*url);
}

std::expected<Url, UrlError> Url::parse(std::string_view input) {
  // Most addresses, and nearly all that this program stored, are in their written form already.
  if (auto written = written_form(input)) return std::move(*written);
  const std::string_view text = trimmed(input);
  if (text.empty()) return std::unexpected(UrlError::Empty);
  if (holds_non_text(text)) return std::unexpected(UrlError::NotText);
  if (!has_scheme(text)) return std::unexpected(UrlError::Malformed);
  std::size_t colon = text.find(':');
  std::string scheme = kiln_text::ascii_lower(text.substr(0, colon));
  std::string_view rest = text.substr(colon + 1);
  // Outlives the block below because `rest` may point into it.
  std::string slashed;
  if (special(scheme)) {
    const auto end = std::min({rest.find('?'), rest.find('#'), rest.size()});
    if (rest.substr(0, end).contains('\\')) {
      slashed = rest;
      std::replace(slashed.begin(), slashed.begin() + static_cast<std::ptrdiff_t>(end), '\\', '/');
      rest = slashed;
    }
  }
  if (!rest.starts_with("//")) {
    // "mailto:a@b" goes on as an opaque address, while "http:x" is refused.
    if (special(scheme) || rest.empty()) return std::unexpected(UrlError::Malformed);
    return opaque_from(std::move(scheme), encode_unsafe(rest));
  }

  // The authority is split here rather than by curl: the user part may hold "@", and the host
  // needs IDNA before curl sees it.
  // Curl reads the authority after a third slash too ("https:///host/", but not in "file:///"):
  // the host it will take must be the one checked here.
  const std::size_t auth_start = rest.starts_with("///") && scheme != "file" ? 3 : 2;
  std::size_t auth_end = rest.find_first_of("/?#", auth_start);
  std::string_view authority =
      rest.substr(auth_start, auth_end == std::string_view::npos ? std::string_view::npos
                                                                 : auth_end - auth_start);
  const std::string_view tail =
      auth_end == std::string_view::npos ? std::string_view() : rest.substr(auth_end);
  std::string userinfo;
  std::string_view hostport = authority;
  // The last "@" ends the user part and earlier ones are escaped: "u@x:p@h" gives the user part
  // "u%40x:p" and the host "h".
  if (auto at = authority.rfind('@'); at != std::string_view::npos) {
    for (char c : authority.substr(0, at)) {
      if (c == '@') {
        userinfo += "%40";
      } else {
        userinfo.push_back(c);
      }
    }
    hostport = authority.substr(at + 1);
  }
  std::string_view host_text = hostport;
  std::string_view port_text;
  // An IPv6 address has colons of its own, so the port is looked for behind the bracket:
  // "[::1]:8080" splits into "[::1]" and "8080", and "[::1]" has no port.
  std::size_t port_colon = hostport.starts_with('[') ? hostport.find("]:") : hostport.rfind(':');
  if (port_colon != std::string_view::npos) {
    std::size_t c = hostport.starts_with('[') ? port_colon + 1 : port_colon;
    host_text = hostport.substr(0, c);
    port_text = hostport.substr(c + 1);
  }
  auto host = host_to_ascii(host_text);
  if (!host) return std::unexpected(host.error());
  // Curl would read a host from what follows more slashes, past this check; a port or a user
  // needs a host.
  if (host->empty() && (scheme != "file" || !port_text.empty() || !userinfo.empty())) {
    return std::unexpected(UrlError::Malformed);
  }
  std::optional<std::uint16_t> port;
  if (!port_text.empty()) {
    unsigned value = 0;
    auto [end, ec] = std::from_chars(port_text.data(), port_text.data() + port_text.size(), value);
    // The whole text must be digits: "8x" stops early and "+80" doesn't start, and 65536 is out of
    // range.
    if (ec != std::errc() || end != port_text.data() + port_text.size() || value > 65535) {
      return std::unexpected(UrlError::BadPort);
    }
    if (value != default_port(scheme)) port = static_cast<std::uint16_t>(value);
  }

  // The text for curl has no port: it was read above and goes to from_parts directly.
  std::string rebuilt;
  rebuilt.reserve(scheme.size() + userinfo.size() + host->size() + tail.size() + 8);
  rebuilt += scheme;
  rebuilt += "://";
  append_encoded(rebuilt, userinfo);
  if (!userinfo.empty()) rebuilt += '@';
  rebuilt += *host;
  append_encoded(rebuilt, tail);
  CurlUrl u(curl_url());
  if (!u) return std::unexpected(UrlError::Malformed);
  // The flag lets curl split addresses whose scheme it can't transfer.
  if (curl_url_set(u.get(), CURLUPART_URL, rebuilt.c_str(), CURLU_NON_SUPPORT_SCHEME) !=
      CURLUE_OK) {
    return std::unexpected(UrlError::Malformed);
  }
  auto hash = tail.find('#');
  bool had_fragment = hash != std::string_view::npos;
  // Only a "?" before the fragment starts a query; without "#", substr takes the whole tail.
  bool had_query = tail.substr(0, hash).contains('?');
  // Curl can only find a part whose mark the text it read holds: the parts not there are not
  // asked for.
  std::optional<std::string> query =
      tail.contains('?') ? part(u.get(), CURLUPART_QUERY) : std::nullopt;
  std::optional<std::string> fragment =
      had_fragment ? part(u.get(), CURLUPART_FRAGMENT) : std::nullopt;
  // A bare "?" or "#" is kept as an empty part, so that the address is written back with its mark.
  if (had_query && !query) query = "";
  if (had_fragment && !fragment) fragment = "";
  std::string user;
  std::optional<std::string> password;
  if (!userinfo.empty()) {
    user = part(u.get(), CURLUPART_USER).value_or("");
    password = part(u.get(), CURLUPART_PASSWORD);
  }
  std::string path = part(u.get(), CURLUPART_PATH).value_or("/");
  // Curl refuses a drive letter in a file address ("file:///c:/x") but not before a fragment
  // ("file:///c:#x"), which would then not read back without it.
  if (scheme == "file" && path.size() >= 3 && std::isalpha(static_cast<unsigned char>(path[1])) &&
      path[2] == ':') {
    return std::unexpected(UrlError::Malformed);
  }
  // The host is taken back from curl, which may have rewritten it, for example a number as dotted
  // IPv4.
  return from_parts(std::move(scheme), std::move(user), std::move(password),
                    part(u.get(), CURLUPART_HOST).value_or(""), port, std::move(path),
                    std::move(query), std::move(fragment));
}

// The text must be encoded already. The fragment is cut before the query, as "?" may occur in it.
// "magnet:?xt=a#b" gives an empty path, the query "xt=a" and the fragment "b".
std::expected<Url, UrlError> Url::opaque_from(std::string scheme, std::string rest) {
  Url url;
  url.opaque_ = true;
  url.scheme_ = std::move(scheme);
  auto hash = rest.find('#');
  if (hash != std::string::npos) {
    url.fragment_ = rest.substr(hash + 1);
    rest.resize(hash);
  }
  auto question = rest.find('?');
  if (question != std::string::npos) {
    url.query_ = rest.substr(question + 1);
    rest.resize(question);
  }
  url.path_ = std::move(rest);
  // A fragment alone is no address: without it ("scheme:") nothing would be left to read.
  if (url.path_.empty() && !url.query_) return std::unexpected(UrlError::Malformed);
  url.render();
  return url;
}

// Takes the parts as they are, already encoded and checked by the caller, and only turns an empty
// path into "/".
std::expected<Url, UrlError> Url::from_parts(std::string scheme, std::string user,
                                             std::optional<std::string> password, std::string host,
                                             std::optional<std::uint16_t> port, std::string path,
                                             std::optional<std::string> query,
                                             std::optional<std::string> fragment) {
  Url url;
  url.scheme_ = std::move(scheme);
  url.user_ = std::move(user);
  url.password_ = std::move(password);
  url.host_ = std::move(host);
  url.port_ = port;
  url.path_ = path.empty() ? "/" : std::move(path);
  url.query_ = std::move(query);
  url.fragment_ = std::move(fragment);
  url.render();
  return url;
}

// An optional part that is present but empty still writes its mark: a query of "" gives "?", no
// query gives nothing.
void Url::render() {
  std::string text;
  text.reserve(scheme_.size() + user_.size() + (password_ ? password_->size() : 0) + host_.size() +
               path_.size() + (query_ ? query_->size() : 0) + (fragment_ ? fragment_->size() : 0) +
               16);
  text += scheme_;
  if (opaque_) {
    text += ':';
  } else {
    text += "://";
    // A password without a user is written as ":p@", so either of the two calls for the "@".
    if (!user_.empty() || password_) {
      text += user_;
      if (password_) {
        text += ':';
        text += *password_;
      }
      text += '@';
    }
    text += host_;
    if (port_) {
      text += ':';
      text += std::to_string(*port_);
    }
  }
  text += path_;
  if (query_) {
    text += '?';
    text += *query_;
  }
  if (fragment_) {
    text += '#';
    text += *fragment_;
  }
  text_ = std::move(text);
}

std::expected<Url, UrlError> Url::join(std::string_view reference) const {
  std::string cleaned;
  std::string ref(without_breaks(trimmed(reference), cleaned));
  // An empty reference means the same document, so the query stays and only the fragment goes.
  if (ref.empty()) return with_fragment(std::nullopt);
  if (holds_non_text(ref)) return std::unexpected(UrlError::NotText);
  // Must come before the relative cases, since "mailto:a" would otherwise be taken for a path.
  if (has_scheme(ref)) return parse(ref);
  if (opaque_) {
    // Encoded as the rest of an opaque address is, so that the address reads back to itself.
    if (ref.starts_with('#')) return with_fragment(encode_unsafe(std::string_view(ref).substr(1)));
    return std::unexpected(UrlError::Malformed);
  }
  if (special(scheme_)) {
    auto end = std::min(ref.find('?'), ref.find('#'));
    std::replace(ref.begin(), ref.begin() + static_cast<std::ptrdiff_t>(std::min(end, ref.size())),
                 '\\', '/');
  }
  // A reference such as "//k/d" takes only the scheme from this address; user, port and host are
  // its own.
  if (ref.starts_with("//")) return parse(scheme_ + ":" + ref);
  std::string origin = scheme_ + "://";
  if (!user_.empty() || password_) {
    origin += user_ + (password_ ? ":" + *password_ : std::string()) + "@";
  }
  origin += host_ + (port_ ? ":" + std::to_string(*port_) : std::string());
  // Path and query both stay here; the "?" case below replaces the query, and the last two drop
  // it.
  if (ref.starts_with('#')) return parse(origin + path_ + (query_ ? "?" + *query_ : "") + ref);
  if (ref.starts_with('?')) return parse(origin + path_ + ref);
  if (ref.starts_with('/')) return parse(origin + ref);
  // Dot segments are left in the text and resolved by the parse: "../c" from "/a/b" makes
  // "/a/../c", which ends as "/c".
  return parse(origin + std::string(folder_of(path_)) + ref);
}

// Gives "::1" for "[::1]", the form that address functions take. The view points into this Url and
// ends with it.
std::string_view Url::host_name() const {
  std::string_view h = host_;
  if (h.size() >= 2 && h.front() == '[' && h.back() == ']') return h.substr(1, h.size() - 2);
  return h;
}

std::uint16_t Url::port_or_default() const {
  return port_ ? *port_ : default_port(scheme_);
}

std::optional<std::string> Url::query_value(std::string_view key) const {
  if (!query_) return std::nullopt;
  // Keys are compared after decoding and the first match wins: "a=1&a=2" gives "1". A key without
  // "=" gives an empty value, not a missing one.
  for (auto& [k, v] : query_pairs(*query_)) {
    if (k == key) return std::move(v);
  }
  return std::nullopt;
}

// "/a/b%20c" gives "b c" and "/a/" gives an empty name. The result can hold "/" again, from "%2F",
// so it isn't necessarily one path component.
std::string Url::last_segment() const {
  return percent_decode(std::string_view(path_).substr(path_.rfind('/') + 1));
}

// The path must be encoded by the caller: a "?" in it would be written as it stands and read back
// as a query.
Url Url::with_path(std::string_view encoded_path) const {
  Url u = *this;
  u.path_ =
      encoded_path.starts_with('/') ? std::string(encoded_path) : "/" + std::string(encoded_path);
  u.render();
  return u;
}

// No value removes the query with its "?", an empty one leaves a bare "?".
Url Url::with_query(std::optional<std::string_view> encoded_query) const {
  Url u = *this;
  u.query_ = encoded_query ? std::optional<std::string>(*encoded_query) : std::nullopt;
  u.render();
  return u;
}

Url Url::with_fragment(std::optional<std::string_view> encoded_fragment) const {
  Url u = *this;
  u.fragment_ = encoded_fragment ? std::optional<std::string>(*encoded_fragment) : std::nullopt;
  u.render();
  return u;
}

// Both fields have to go, because render writes the "@" for either.
Url Url::without_credentials() const {
  Url u = *this;
  u.user_.clear();
  u.password_.reset();
  u.render();
  return u;
}

// One pass only: "%2541" gives "%41", not "A". A "%" without two hex digits behind it, as in "%4"
// or "%zz", stays as text, so no input fails.
std::string percent_decode(std::string_view text) {
  using kiln_text::hex_value;
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '%' && i + 2 < text.size() && hex_value(text[i + 1]) >= 0 &&
        hex_value(text[i + 2]) >= 0) {
      out.push_back(static_cast<char>(hex_value(text[i + 1]) * 16 + hex_value(text[i + 2])));
      // Together with the loop's own step this skips the "%" and both digits.
      i += 2;
    } else {
      out.push_back(text[i]);
    }
  }
  return out;
}

std::string decode_form(std::string_view text) {
  std::string spaced(text);
  // Must come before the decoding: "a+b%2Bc" gives "a b+c", while the other order would turn the
  // encoded plus into a space as well.
  std::ranges::replace(spaced, '+', ' ');
  return percent_decode(spaced);
}

// For a single component, not a whole address: "/" becomes "%2F" and "%" becomes "%25", so text
// that is already encoded would be encoded twice.
std::string percent_encode(std::string_view text) {
  std::string out;
  for (char ch : text) {
    auto c = static_cast<unsigned char>(ch);
    if (std::isalnum(c) || c == '-' || c == '.' || c == '_' || c == '~') {
      out.push_back(ch);
    } else {
      out.push_back('%');
      kiln_text::append_hex(out, c, kiln_text::HexCase::upper);
    }
  }
  return out;
}

// Keeps order and duplicates and skips empty pieces. "a=1&&b&c=x=y" gives a with "1", b with an
// empty value and c with "x=y", as only the first "=" splits.
std::vector<std::pair<std::string, std::string>> query_pairs(std::string_view query) {
  std::vector<std::pair<std::string, std::string>> pairs;
  while (!query.empty()) {
    auto amp = query.find('&');
    std::string_view piece = query.substr(0, amp);
    query = amp == std::string_view::npos ? std::string_view() : query.substr(amp + 1);
    if (piece.empty()) continue;
    auto eq = piece.find('=');
    // Splitting comes before decoding, so an encoded "&" or "=" stays inside its key or value.
    pairs.emplace_back(decode_form(piece.substr(0, eq)), eq == std::string_view::npos
                                                             ? std::string()
                                                             : decode_form(piece.substr(eq + 1)));
  }
  return pairs;
}

}  // namespace jvr_engine::url

/*
 * Turns one browser message into the command for the GUI program, dropping or refusing values that
 * don't fit. to_command covers a single download and leaves out an optional field that fails its
 * check, so the rest still goes; links_command covers a page's links and can refuse the whole
 * message. verdict asks the capture rules whether a download stays with the browser, judging it by
 * the name from file_name_of. Nothing here keeps state between calls.
 */
#include "skerrydownloadmanager_nmhost/command.hpp"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <iterator>

#include "jvr_browser/unicode_text.hpp"
#include "kiln_text/ascii.hpp"
#include "kiln_text/space.hpp"

namespace skerrydownloadmanager_nmhost {
namespace {

using jvr_browser::detail::code_point_at;

// Header and PAC limits count bytes; the title limit counts code points.
constexpr std::size_t kMaxHeader = 8192;
constexpr std::size_t kMaxPac = 262144;
constexpr std::size_t kMaxTitleChars = 300;

bool web_prefix(std::string_view s) {
  return s.starts_with("http://") || s.starts_with("https://");
}

bool ascii_alnum(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
}

std::optional<std::string> present(const std::optional<std::string>& v) {
  if (v && !v->empty()) return v;
  return std::nullopt;
}

// The part after the last slash or backslash.
std::string_view last_component(std::string_view path) {
  auto at = path.find_last_of("/\\");
  return at == std::string_view::npos ? path : path.substr(at + 1);
}

}  // namespace

std::string_view trimmed(std::string_view text) {
  return kiln_text::trim_unicode(text);
}

bool blank(std::string_view text) {
  return trimmed(text).empty();
}

// Steps by whole code points, so the cut never falls inside a UTF-8 sequence; a shorter text comes
// back whole.
std::string first_chars(std::string_view text, std::size_t n) {
  std::size_t pos = 0;
  for (std::size_t count = 0; pos < text.size() && count < n; ++count)
    pos += code_point_at(text, pos).length;
  return std::string(text.substr(0, pos));
}

bool downloadable(std::string_view address) {
  auto at = address.find("://");
  if (at == std::string_view::npos) return false;
  std::string scheme = kiln_text::ascii_lower(address.substr(0, at));
  return scheme == "http" || scheme == "https" || scheme == "ftp" || scheme == "ftps" ||
         scheme == "ftpes";
}

// Gives the trimmed address or nothing, never a repaired one: white space or a control character
// inside, such as a line break, rejects the whole value, so it can't break up a header line.
std::optional<std::string> web_header(const std::optional<std::string>& value) {
  if (!value) return std::nullopt;
  std::string_view t = trimmed(*value);
  if (!web_prefix(t) || t.size() > kMaxHeader) return std::nullopt;
  for (std::size_t pos = 0; pos < t.size();) {
    auto cp = code_point_at(t, pos);
    if (kiln_text::unicode_space(cp.value) || cp.value < 0x20 ||
        (cp.value >= 0x7F && cp.value <= 0x9F)) {
      return std::nullopt;
    }
    pos += cp.length;
  }
  return std::string(t);
}

std::optional<std::string> browser_proxy(std::string_view text) {
  std::string_view t = trimmed(text);
  auto sep = t.find("://");
  if (sep == std::string_view::npos) return std::nullopt;
  std::string_view scheme = t.substr(0, sep);
  constexpr std::string_view kSchemes[] = {"http", "https", "socks4", "socks5", "socks5h"};
  if (std::ranges::find(kSchemes, scheme) == std::end(kSchemes)) return std::nullopt;
  std::string_view rest = t.substr(sep + 3);
  // The last colon, since an IPv6 host has colons of its own.
  auto colon = rest.rfind(':');
  if (colon == std::string_view::npos) return std::nullopt;
  std::string_view host = rest.substr(0, colon);
  std::string_view port = rest.substr(colon + 1);
  // std::from_chars takes no plus sign, so one is removed first.
  if (port.starts_with('+')) port.remove_prefix(1);
  if (port.empty() || !std::ranges::all_of(port, [](char c) { return c >= '0' && c <= '9'; })) {
    return std::nullopt;
  }
  // Sixteen bits set the upper bound: 65535 fits, 65536 gives an out-of-range error, and 0 is
  // turned down by hand.
  std::uint16_t number = 0;
  auto [end, ec] = std::from_chars(port.data(), port.data() + port.size(), number);
  if (ec != std::errc() || end != port.data() + port.size() || number == 0) return std::nullopt;
  if (host.size() >= 2 && host.starts_with('[') && host.ends_with(']')) {
    std::string_view inner = host.substr(1, host.size() - 2);
    bool literal = !inner.empty() && std::ranges::all_of(inner, [](char c) {
      return std::isxdigit(static_cast<unsigned char>(c)) || c == '.' || c == ':';
    });
    if (!literal) return std::nullopt;
  } else {
    bool name = !host.empty() && host.size() <= 253 && std::ranges::all_of(host, [](char c) {
      return ascii_alnum(c) || c == '-' || c == '.';
    });
    if (!name) return std::nullopt;
  }
  return std::string(scheme) + "://" + std::string(host) + ":" + std::to_string(number);
}

// The index counts from zero: with a count of 3, indexes 0 to 2 fit and 3 doesn't.
bool links_part_valid(const jvr_ipc::LinksPart& part) {
  bool batch = !part.batch.empty() && part.batch.size() <= 64 &&
               std::ranges::all_of(part.batch, [](char c) { return ascii_alnum(c) || c == '-'; });
  return batch && part.count >= 1 && part.count <= 256 && part.index < part.count;
}

std::optional<std::string> FetchedWith::origin_for(const std::optional<std::string>& media) const {
  if (!media) return std::nullopt;
  return web_header(origin);
}

std::string FetchedWith::referer_or(std::string_view fallback) const {
  auto checked = web_header(referer);
  return checked ? *checked : std::string(fallback);
}

jvr_ipc::Command to_command(Message m) {
  jvr_ipc::Command c;
  c.url = m.url;
  // A guessed name is not passed on. Otherwise "C:\dl\a.zip" gives "a.zip", and a path ending in a
  // slash gives no name.
  if (m.filename && !m.filename->empty() && !m.name_guessed) {
    std::string_view last = last_component(*m.filename);
    if (!last.empty()) c.name = std::string(last);
  }
  if (m.final_url && !m.final_url->empty() && *m.final_url != m.url) c.final_url = m.final_url;
  c.referer = present(m.referrer);
  if (m.page_url && web_prefix(*m.page_url) && m.page_url->size() <= kMaxHeader) {
    c.page_url = m.page_url;
  }
  c.cookies = present(m.cookies);
  c.cookie_jar = std::move(m.cookie_jar);
  c.user_agent = std::move(m.user_agent);
  // A size of zero is left out, as if unknown.
  if (m.size && *m.size != 0) c.size = m.size;
  c.mime = present(m.mime);
  if (m.post && present(m.post_type)) c.post_type = m.post_type;
  c.post = std::move(m.post);
  c.is_private = m.is_private;
  if (m.proxy) c.proxy = browser_proxy(*m.proxy);
  // FindProxyForURL is the function a PAC script must define; a text without it can't be one and
  // is dropped.
  if (m.proxy_pac && m.proxy_pac->size() <= kMaxPac &&
      m.proxy_pac->find("FindProxyForURL") != std::string::npos) {
    c.proxy_pac = std::move(m.proxy_pac);
  }
  c.proxy_login = m.proxy_login;
  if (m.title) {
    std::string_view title = trimmed(*m.title);
    if (!title.empty()) c.video_title = first_chars(title, kMaxTitleChars);
  }
  return c;
}

std::expected<jvr_ipc::Command, Refusal> links_command(const Message& m) {
  std::vector<std::string> kept;
  std::ranges::copy_if(m.links, std::back_inserter(kept), downloadable);
  if (m.links_part && !links_part_valid(*m.links_part)) {
    return std::unexpected(Refusal{"refused", "a part of a page's links that doesn't fit"});
  }
  // A numbered part goes on even when none of its links is kept; only a message without a part is
  // refused for being empty.
  if (!m.links_part && kept.empty()) {
    return std::unexpected(Refusal{"refused", "no link JVR downloads"});
  }
  jvr_ipc::Command c;
  c.links = std::move(kept);
  c.links_part = m.links_part;
  c.referer = present(m.referrer);
  c.cookies = present(m.cookies);
  c.user_agent = m.user_agent;
  c.is_private = m.is_private;
  return c;
}

std::string browser(const Message& m) {
  return jvr_browser::capture::browser_named(m.user_agent.value_or(""), m.brands);
}

std::string file_name_of(const Message& m) {
  if (m.filename) {
    std::string_view last = last_component(*m.filename);
    if (!last.empty()) return std::string(last);
  }
  std::string_view url = m.url;
  url = url.substr(0, url.find_first_of("?#"));
  auto slash = url.rfind('/');
  return std::string(slash == std::string_view::npos ? url : url.substr(slash + 1));
}

// No value means the download may be taken; otherwise the first rule that objects names the
// reason. An explicit message skips every rule.
std::optional<jvr_browser::capture::Declined> verdict(
    const Message& m, const jvr_browser::capture::CaptureRules& rules) {
  using jvr_browser::capture::Declined;
  if (m.is_explicit) return std::nullopt;
  std::string name = file_name_of(m);
  std::string who = browser(m);
  std::optional<std::string_view> page;
  if (m.referrer) page = *m.referrer;
  if (auto r = rules.accepts(m.url, name, who, page)) return r;
  if (!rules.takes_torrents() && jvr_browser::capture::is_torrent(m.url, name, m.mime)) {
    return Declined::Torrents;
  }
  if (rules.too_small(m.size)) return Declined::Small;
  // The address after redirects must pass the same accepts call as the first one, still under the
  // same name.
  if (m.final_url && *m.final_url != m.url) return rules.accepts(*m.final_url, name, who, page);
  return std::nullopt;
}

}  // namespace skerrydownloadmanager_nmhost

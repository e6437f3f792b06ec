// One chosen format of yt-dlp's information as a stream the engine can fetch, or the reason
// it is left to yt-dlp, and the plan of a chosen video's streams.
#include <charconv>
#include <cmath>
#include <limits>

#include "jvr_tools/stream_fetch.hpp"
#include "kiln_text/ascii.hpp"
#include "kiln_text/space.hpp"

namespace jvr_tools::streams {
namespace {

using Json = nlohmann::json;
using jvr_engine::url::Url;

// Keeps an address only when it parses and has a host. An opaque one, such as a "mailto:" address,
// parses but gives nothing, because there would be no server to fetch from or to join a path to.
std::optional<Url> absolute(std::string_view address) {
  auto url = Url::parse(address);
  if (!url || url->opaque() || url->host().empty()) return std::nullopt;
  return std::move(*url);
}

// The comparison is exact, so it relies on scheme() giving lower case.
bool web(const Url& url) {
  return url.scheme() == "http" || url.scheme() == "https";
}

// Reads a whole number with optional space around it and one leading plus: " +12 " gives 12, while
// "", "-5" and "++5" give nothing. from_chars takes no plus of its own, so it is cut off first.
std::optional<std::uint64_t> decimal(std::string_view text) {
  text = kiln_text::trim_unicode(text);
  if (text.starts_with('+')) text.remove_prefix(1);
  if (text.empty()) return std::nullopt;
  std::uint64_t value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  // Both tests are needed: for "12a" from_chars succeeds but stops at the "a", and for a number
  // beyond 64 bits it reports an error.
  if (error != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return value;
}

// nlohmann::json can hold a non-negative integer as signed or unsigned, so both forms are
// accepted. A real number such as 5.0 is refused.
bool whole_number(const Json& value) {
  return value.is_number_unsigned() ||
         (value.is_number_integer() && value.get<std::int64_t>() >= 0);
}

// Turns one fragment into a piece, taking its address first and then its optional byte range.
// Anything unreadable gives nothing, and dash_pieces then drops the whole list, since a file
// joined without one of its pieces would be broken.
std::optional<pieces::Piece> dash_piece(const Json& element, const std::optional<Url>& base) {
  if (!element.is_object()) return std::nullopt;
  pieces::Piece piece;
  const auto url = element.find("url");
  // A "url" string wins over "path" and has to be absolute by itself. When it is not, the piece
  // fails without trying "path". The base address matters only for "path".
  if (url != element.end() && url->is_string()) {
    auto parsed = absolute(url->get<std::string>());
    if (!parsed) return std::nullopt;
    piece.address = std::move(*parsed);
  } else {
    const auto path = element.find("path");
    if (path == element.end() || !path->is_string() || !base) return std::nullopt;
    auto joined = base->join(path->get<std::string>());
    if (!joined) return std::nullopt;
    piece.address = std::move(*joined);
  }
  // A piece is fetched only over the web, wherever the site data points.
  if (!web(piece.address)) return std::nullopt;
  // Once the "byte_range" key is there it must be complete: null, a missing end or a negative
  // number fails the piece instead of fetching the whole address.
  if (const auto range = element.find("byte_range"); range != element.end()) {
    if (!range->is_object()) return std::nullopt;
    const auto start = range->find("start");
    const auto end = range->find("end");
    if (start == range->end() || end == range->end() || !whole_number(*start) ||
        !whole_number(*end))
      return std::nullopt;
    const auto from = start->get<std::uint64_t>();
    const auto to = end->get<std::uint64_t>();
    if (to < from) return std::nullopt;
    // The pair holds the first byte and the length, and here "end" is the byte after the last one:
    // start 100 and end 200 give {100, 100}.
    piece.range = std::pair{from, to - from};
  } else if (const auto text = element.find("range"); text != element.end() && text->is_string()) {
    const std::string value = text->get<std::string>();
    const auto dash = value.find('-');
    // Both ends are required. "500-" passes this test but fails below, because decimal gives
    // nothing for empty text.
    if (dash == std::string::npos) return std::nullopt;
    const auto from = decimal(std::string_view(value).substr(0, dash));
    const auto to = decimal(std::string_view(value).substr(dash + 1));
    if (!from || !to || *to < *from) return std::nullopt;
    // In this text form the last byte belongs to the range, hence the added one: "0-499" gives {0,
    // 500}.
    piece.range = std::pair{*from, *to - *from + 1};
  }
  return piece;
}

// Reads all the fragments or none. A returned list is never empty, and stream() depends on that
// when it takes the first piece's address.
std::optional<std::vector<pieces::Piece>> dash_pieces(const Json& format) {
  std::optional<Url> base;
  if (const auto text = streams::text(format, "fragment_base_url")) {
    base = absolute(*text);
    // An unusable base is no failure yet: fragments with their own "url" still work, and only
    // those with a "path" will fail.
    if (base && !web(*base)) base.reset();
  }
  const auto fragments = format.find("fragments");
  if (fragments == format.end() || !fragments->is_array() || fragments->empty())
    return std::nullopt;
  std::vector<pieces::Piece> out;
  for (const Json& element : *fragments) {
    auto piece = dash_piece(element, base);
    if (!piece) return std::nullopt;
    out.push_back(std::move(*piece));
  }
  return out;
}

// Only a missing key, null or an empty array counts as no fragments. A value of an unexpected type
// counts as having them, so stream() leaves such a format to yt-dlp.
bool has_fragments(const Json& format) {
  const auto fragments = format.find("fragments");
  if (fragments == format.end() || fragments->is_null()) return false;
  return !(fragments->is_array() && fragments->empty());
}

// Format ids and extensions pass through here as well as file names, because plan() builds names
// from them. A separator or ".." could lead out of the folder, and a NUL would cut the path short
// in a system call.
bool plain_name(std::string_view name) {
  return !name.empty() && name != "." && name != ".." &&
         name.find_first_of("/\\") == std::string_view::npos &&
         name.find('\0') == std::string_view::npos;
}

// Drops all leading dots: ".mp4" gives "mp4", and "..." gives an empty string.
std::string undotted(std::string_view ext) {
  const auto first = ext.find_first_not_of('.');
  return first == std::string_view::npos ? std::string() : std::string(ext.substr(first));
}

}  // namespace

// An empty string counts as missing, so a caller's value_or default covers both cases.
std::optional<std::string> text(const Json& value, std::string_view key) {
  if (!value.is_object()) return std::nullopt;
  const auto found = value.find(key);
  if (found == value.end() || !found->is_string()) return std::nullopt;
  std::string out = found->get<std::string>();
  if (out.empty()) return std::nullopt;
  return out;
}

// Zero counts as unknown, and a fraction is cut off: 1500.7 gives 1500, while 0.5 becomes 0 and so
// gives nothing. Negative integers take the double branch and are refused there.
std::optional<std::uint64_t> number(const Json& value, std::string_view key) {
  if (!value.is_object()) return std::nullopt;
  const auto found = value.find(key);
  if (found == value.end() || !found->is_number()) return std::nullopt;
  std::uint64_t out = 0;
  if (found->is_number_unsigned()) {
    out = found->get<std::uint64_t>();
  } else {
    const double real = found->get<double>();
    // Written as a negated test so that NaN, which fails every comparison, is refused too.
    if (!(real >= 0)) return std::nullopt;
    // As a double this limit is 2^64. Casting a value that large to 64 bits is undefined, so it is
    // clamped first.
    out = real >= 18446744073709551615.0 ? std::numeric_limits<std::uint64_t>::max()
                                         : static_cast<std::uint64_t>(real);
  }
  if (out == 0) return std::nullopt;
  return out;
}

// A given "protocol" is returned as it stands; otherwise the address decides. The file endings are
// tested before the scheme, or an https address with ".m3u8" in it would be taken for a plain
// https file. With no colon the result is empty, which stream() passes to Helper::of_protocol.
std::string protocol_of(const Json& format) {
  if (auto protocol = text(format, "protocol")) return *protocol;
  const std::string address = text(format, "url").value_or("");
  const std::string lower = kiln_text::ascii_lower(address);
  if (lower.starts_with("rtmp")) return "rtmp";
  if (lower.find(".m3u8") != std::string::npos) return "m3u8";
  if (lower.find(".f4m") != std::string::npos) return "f4m";
  const auto colon = address.find(':');
  if (colon == std::string::npos) return {};
  return kiln_text::ascii_lower(std::string_view(address).substr(0, colon));
}

// Reduces cookie text that carries attributes to what a Cookie header may hold: "a=1; Path=/;
// Secure; b=2" gives "a=1; b=2". Parts without "=" are dropped, as are parts named like an
// attribute in any letter case. If no cookie remains there is no header at all.
std::optional<std::string> cookie_header(std::string_view cookies) {
  static constexpr std::string_view kAttributes[] = {"domain",  "path",     "expires",
                                                     "max-age", "secure",   "httponly",
                                                     "version", "samesite", "comment"};
  std::string out;
  while (true) {
    const auto semicolon = cookies.find(';');
    // With no semicolon left, substr takes the rest of the text, so the last part is handled
    // before the loop ends.
    const std::string_view part = kiln_text::trim_unicode(cookies.substr(0, semicolon));
    const auto equals = part.find('=');
    if (!part.empty() && equals != std::string_view::npos) {
      const std::string name =
          kiln_text::ascii_lower(kiln_text::trim_unicode(part.substr(0, equals)));
      if (std::ranges::find(kAttributes, name) == std::end(kAttributes)) {
        if (!out.empty()) out += "; ";
        out += part;
      }
    }
    if (semicolon == std::string_view::npos) break;
    cookies.remove_prefix(semicolon + 1);
  }
  if (out.empty()) return std::nullopt;
  return out;
}

// A cookie among "http_headers" is skipped in any letter case, so the one Cookie header sent is
// the one built from the "cookies" field. The format must be an object, which stream() checks
// first.
Headers headers_of(const Json& format) {
  Headers out;
  if (const auto headers = format.find("http_headers");
      headers != format.end() && headers->is_object()) {
    for (const auto& [name, value] : headers->items()) {
      if (!value.is_string() || kiln_text::ascii_lower(name) == "cookie") continue;
      out.emplace_back(name, value.get<std::string>());
    }
  }
  if (const auto cookies = text(format, "cookies"))
    if (auto header = cookie_header(*cookies)) out.emplace_back("Cookie", std::move(*header));
  return out;
}

// Decides in steps: protection, then the kind from the protocol, then the address, and only then
// fills in the stream. A Helper result is the reason why yt-dlp has to fetch this format itself.
std::variant<Stream, Helper> stream(const Json& format, std::filesystem::path path) {
  if (!format.is_object()) return Helper::NoAddress;
  if (const auto drm = format.find("has_drm"); drm != format.end() && drm->is_boolean() && *drm)
    return Helper::Protected;
  const std::string protocol = protocol_of(format);
  Kind kind;
  if (protocol == "http" || protocol == "https") {
    // Fragments mean that the address alone is not the whole file, so it can't be fetched as a
    // plain one.
    if (has_fragments(format)) return Helper::pieces(protocol);
    std::optional<std::uint64_t> chunk;
    if (const auto options = format.find("downloader_options"); options != format.end())
      chunk = number(*options, "http_chunk_size");
    kind.value = Kind::Plain{chunk};
  } else if (protocol == "m3u8" || protocol == "m3u8_native") {
    // Any non-null "hls_aes" hands the playlist over, whatever it contains.
    if (const auto aes = format.find("hls_aes"); aes != format.end() && !aes->is_null())
      return Helper::pieces(protocol);
    kind.value = Kind::Hls{text(format, "extra_param_to_segment_url"),
                           text(format, "extra_param_to_key_url")};
  } else if (protocol == "http_dash_segments") {
    auto list = dash_pieces(format);
    if (!list) return Helper::pieces(protocol);
    kind.value = Kind::Dash{std::move(*list)};
  } else if (protocol == "f4m" || protocol == "ism" || protocol == "http_dash_segments_generator") {
    return Helper::pieces(protocol);
  } else {
    return Helper::of_protocol(protocol);
  }

  std::optional<Url> address;
  if (const auto url = text(format, "url")) address = absolute(*url);
  // A DASH format may have no usable address of its own, so its first piece's address stands in.
  // The other kinds have no substitute and end as NoAddress.
  if (!address)
    if (const auto* dash = std::get_if<Kind::Dash>(&kind.value))
      address = dash->pieces.front().address;
  if (!address || !web(*address)) return Helper::NoAddress;

  Stream out;
  out.address = std::move(*address);
  out.headers = headers_of(format);
  out.kind = std::move(kind);
  out.size = number(format, "filesize");
  // Set before the fallback below, so that only "filesize" counts as exact and "filesize_approx"
  // does not.
  out.size_exact = out.size.has_value();
  if (!out.size) out.size = number(format, "filesize_approx");
  out.format_id = text(format, "format_id").value_or("0");
  out.path = std::move(path);
  return out;
}

// For callers that need neither the path nor the reason for a refusal: the path stays empty and
// any Helper becomes nothing.
std::optional<Stream> stream_of(const Json& format) {
  auto made = stream(format, {});
  if (auto* s = std::get_if<Stream>(&made)) return std::move(*s);
  return std::nullopt;
}

jvr_engine::unlock::Unlocked unlocked(const Url& address, const Headers& headers,
                                      std::optional<std::uint64_t> size) {
  jvr_engine::unlock::Unlocked out;
  out.size = size;
  out.headers = header_map(headers);
  out.url = address;
  return out;
}

// The extension keeps its dot, and leading dots never start one: "a.b.mp4" gives "a.b" and ".mp4",
// while ".profile" gives ".profile" and nothing.
std::pair<std::string, std::string> splitext(std::string_view name) {
  const auto dot = name.rfind('.');
  if (dot == std::string_view::npos ||
      name.substr(0, dot).find_first_not_of('.') == std::string_view::npos)
    return {std::string(name), {}};
  return {std::string(name.substr(0, dot)), std::string(name.substr(dot))};
}

// Refuses live videos, checks the file name, then makes one stream for the video or one for each
// requested format. A single Helper ends the plan, so a video is never split between the engine
// and yt-dlp.
std::variant<Plan, Helper> plan(const Json& chosen, const std::filesystem::path& folder) {
  if (const auto live = chosen.find("is_live");
      chosen.is_object() && live != chosen.end() && live->is_boolean() && *live)
    return Helper::Live;
  if (const auto status = text(chosen, "live_status");
      status && (*status == "is_live" || *status == "is_upcoming"))
    return Helper::Live;
  const auto filename = text(chosen, "filename");
  if (!filename) return Helper::NoAddress;
  Plan out;
  out.name = *filename;
  // The name must be a plain file name in the job's own folder.
  const std::string base = out.name.filename().string();
  // The folders are compared as text after tidying, so "/v/./job" matches "/v/job", but symbolic
  // links are not resolved.
  if (!plain_name(base) || out.name.parent_path().lexically_normal() != folder.lexically_normal())
    return Helper::NoAddress;
  const std::string video_ext = text(chosen, "ext").value_or("");
  if (!video_ext.empty() && !plain_name(video_ext)) return Helper::NoAddress;

  const auto requested = chosen.find("requested_formats");
  // Without separate formats the video's own object is the format, and it is written straight to
  // the final name.
  if (requested == chosen.end() || !requested->is_array() || requested->empty()) {
    auto one = stream(chosen, out.name);
    if (auto* reason = std::get_if<Helper>(&one)) return *reason;
    out.streams.push_back(std::get<Stream>(std::move(one)));
    return out;
  }
  for (const Json& format : *requested) {
    const std::string id = text(format, "format_id").value_or("0");
    const std::string ext = text(format, "ext").value_or(video_ext);
    // Both become part of a file name below, so they are checked before use. An empty extension is
    // allowed.
    if (!plain_name(id) || (!ext.empty() && !plain_name(ext))) return Helper::NoAddress;
    auto [stem, own_ext] = splitext(base);
    const std::string trimmed = undotted(own_ext);
    // The old extension goes only if it is the video's or this format's. With "mp4" and "webm",
    // "clip.mp4" is cut to "clip", but "Talk v1.5" stays whole because "5" is neither.
    const std::string kept = (trimmed == video_ext || trimmed == ext) ? stem : base;
    const std::string corrected = kept + "." + ext;
    auto [c_stem, c_ext] = splitext(corrected);
    const std::string c_trimmed = undotted(c_ext);
    // Puts the id before the extension, so that formats of one video get separate files:
    // "clip.webm" with id 137 gives "clip.f137.webm". An extension with a dot inside, such as
    // "a.b", doesn't match after splitting, so the id goes last: "clip.a.b.f137".
    const std::string name = c_trimmed == ext ? c_stem + ".f" + id + c_ext : corrected + ".f" + id;
    if (!plain_name(name)) return Helper::NoAddress;
    auto one = stream(format, out.name.parent_path() / name);
    if (auto* reason = std::get_if<Helper>(&one)) return *reason;
    out.streams.push_back(std::get<Stream>(std::move(one)));
  }
  return out;
}

}  // namespace jvr_tools::streams

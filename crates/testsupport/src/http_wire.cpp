/*
 * Turns HTTP/1.1 request text into structures and a response description into head text.
 * parse_request_head yields the request line's parts and the fields, request_body_framing reads
 * those fields to tell how the body is delimited, and decode_chunked handles the chunked case. The
 * functions keep no state between calls, and malformed requests are reported through an empty
 * optional or kInvalid. response_head fills in framing and connection fields only where the
 * response has not set them itself.
 */
#include "http_wire.hpp"

#include <algorithm>
#include <charconv>
#include <utility>

#include "kiln_text/ascii.hpp"

namespace jvr_test::http_wire {

namespace {

bool is_token_char(char c) {
  if ((c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z')) return true;
  return std::string_view("!#$%&'*+-.^_`|~").find(c) != std::string_view::npos;
}

bool is_token(std::string_view text) {
  // all_of is true for an empty range, so emptiness needs its own test.
  return !text.empty() && std::all_of(text.begin(), text.end(), is_token_char);
}

// One line of a head without its line end; a bare LF ends a line too.
std::string_view strip_cr(std::string_view line) {
  if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
  return line;
}

}  // namespace

bool has_token(std::string_view value, std::string_view token) {
  // Compares whole list elements, trimmed: "keep-alive, Upgrade" matches "upgrade" on the second
  // round but would not match "up". Without a comma, substr takes all that is left.
  while (!value.empty()) {
    auto comma = value.find(',');
    if (kiln_text::same_ascii(trim(value.substr(0, comma)), token)) return true;
    if (comma == std::string_view::npos) break;
    value.remove_prefix(comma + 1);
  }
  return false;
}

std::string_view trim(std::string_view text) {
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t'))
    text.remove_prefix(1);
  while (!text.empty() && (text.back() == ' ' || text.back() == '\t'))
    text.remove_suffix(1);
  return text;
}

std::optional<std::uint64_t> parse_decimal(std::string_view digits) {
  // Signs, blanks and empty text are refused here.
  if (digits.empty() ||
      !std::all_of(digits.begin(), digits.end(), [](char c) { return c >= '0' && c <= '9'; })) {
    return std::nullopt;
  }
  std::uint64_t value = 0;
  auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
  // A number too large for 64 bits, such as 18446744073709551616, ends up here and gives nothing
  // rather than a wrapped value.
  if (ec != std::errc() || end != digits.data() + digits.size()) return std::nullopt;
  return value;
}

std::string reason_phrase(int status) {
  switch (status) {
    case 100:
      return "Continue";
    case 101:
      return "Switching Protocols";
    case 200:
      return "OK";
    case 201:
      return "Created";
    case 202:
      return "Accepted";
    case 204:
      return "No Content";
    case 206:
      return "Partial Content";
    case 301:
      return "Moved Permanently";
    case 302:
      return "Found";
    case 303:
      return "See Other";
    case 304:
      return "Not Modified";
    case 307:
      return "Temporary Redirect";
    case 308:
      return "Permanent Redirect";
    case 400:
      return "Bad Request";
    case 401:
      return "Unauthorized";
    case 403:
      return "Forbidden";
    case 404:
      return "Not Found";
    case 405:
      return "Method Not Allowed";
    case 408:
      return "Request Timeout";
    case 410:
      return "Gone";
    case 411:
      return "Length Required";
    case 412:
      return "Precondition Failed";
    case 413:
      return "Content Too Large";
    case 416:
      return "Range Not Satisfiable";
    case 429:
      return "Too Many Requests";
    case 431:
      return "Request Header Fields Too Large";
    case 500:
      return "Internal Server Error";
    case 501:
      return "Not Implemented";
    case 502:
      return "Bad Gateway";
    case 503:
      return "Service Unavailable";
    case 504:
      return "Gateway Timeout";
    default:
      return "Unknown";
  }
}

std::optional<RequestHead> parse_request_head(std::string_view head) {
  std::vector<std::string_view> lines;
  while (!head.empty()) {
    auto nl = head.find('\n');
    lines.push_back(strip_cr(head.substr(0, nl)));
    if (nl == std::string_view::npos) break;
    head.remove_prefix(nl + 1);
  }
  // Empty lines before a request line are allowed and skipped.
  std::size_t first = 0;
  while (first < lines.size() && lines[first].empty())
    ++first;
  if (first == lines.size()) return std::nullopt;

  std::string_view line = lines[first];
  auto sp1 = line.find(' ');
  auto sp2 = sp1 == std::string_view::npos ? sp1 : line.find(' ', sp1 + 1);
  // Exactly two spaces are accepted, so "GET /a b HTTP/1.1" and a request line with a doubled
  // space are both refused.
  if (sp2 == std::string_view::npos || line.find(' ', sp2 + 1) != std::string_view::npos) {
    return std::nullopt;
  }
  RequestHead request;
  request.method = line.substr(0, sp1);
  request.target = line.substr(sp1 + 1, sp2 - sp1 - 1);
  request.version = line.substr(sp2 + 1);
  // Any minor version passes, as only the "HTTP/1." prefix is compared.
  if (!is_token(request.method) || request.target.empty() ||
      !request.version.starts_with("HTTP/1.")) {
    return std::nullopt;
  }
  for (std::size_t i = first + 1; i < lines.size(); ++i) {
    std::string_view field = lines[i];
    if (field.empty()) break;  // the line ending the head
    auto colon = field.find(':');
    // A line folded onto the previous one is refused, as the protocol now asks.
    if (colon == std::string_view::npos || !is_token(field.substr(0, colon))) {
      return std::nullopt;
    }
    request.headers.add(std::string(field.substr(0, colon)),
                        std::string(trim(field.substr(colon + 1))));
  }
  return request;
}

std::optional<BodyFraming> request_body_framing(const HttpHeaders& headers) {
  // When Transfer-Encoding is present it decides alone, and Content-Length is not looked at.
  if (auto te = headers.get_all("Transfer-Encoding"); !te.empty()) {
    // Only the last coding of the last field counts, since it is the one that delimits the body:
    // "gzip, chunked" is accepted as chunked, "chunked, gzip" is refused.
    std::string_view last = te.back();
    auto comma = last.rfind(',');
    if (comma != std::string_view::npos) last.remove_prefix(comma + 1);
    if (!kiln_text::same_ascii(trim(last), "chunked")) return std::nullopt;
    return BodyFraming{BodyKind::kChunked, 0};
  }
  std::optional<std::uint64_t> length;
  for (const auto& value : headers.get_all("Content-Length")) {
    std::string_view rest = value;
    while (true) {
      auto comma = rest.find(',');
      auto n = parse_decimal(trim(rest.substr(0, comma)));
      // Repeated lengths have to agree, within one field or across several: "5, 5" gives 5, "5, 6"
      // gives nothing. An empty element, as in "5,", is refused too.
      if (!n || (length && *length != *n)) return std::nullopt;
      length = n;
      if (comma == std::string_view::npos) break;
      rest.remove_prefix(comma + 1);
    }
  }
  // No length field means kNone, whereas "Content-Length: 0" gives kLength with 0.
  if (!length) return BodyFraming{};
  return BodyFraming{BodyKind::kLength, *length};
}

// Each call decodes from the start of in and clears out first, so after kIncomplete it can be
// called again with the same bytes and more behind them. Until kComplete, out may hold part of the
// data and consumed is left untouched.
ChunkedResult decode_chunked(std::string_view in, std::string& out, std::size_t& consumed) {
  constexpr std::size_t kMaxLine = 4096;
  out.clear();
  std::size_t pos = 0;
  auto next_line = [&](std::string_view& line) {
    auto nl = in.find('\n', pos);
    if (nl == std::string_view::npos) {
      // A line still lacking its LF counts as incomplete up to 4096 bytes and as invalid beyond,
      // so a size line that never ends is not waited for without bound.
      return in.size() - pos > kMaxLine ? ChunkedResult::kInvalid : ChunkedResult::kIncomplete;
    }
    line = strip_cr(in.substr(pos, nl - pos));
    pos = nl + 1;
    return ChunkedResult::kComplete;
  };
  for (;;) {
    std::string_view line;
    if (auto r = next_line(line); r != ChunkedResult::kComplete) return r;
    // Anything after a semicolon is a chunk extension and is ignored: "1a;x=y" is a chunk of 26
    // bytes.
    std::string_view digits = trim(line.substr(0, line.find(';')));
    std::uint64_t size = 0;
    auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), size, 16);
    // The upper bound also keeps size + 2 below from wrapping; a size near the 64-bit maximum
    // would otherwise pass the length test.
    if (digits.empty() || ec != std::errc() || end != digits.data() + digits.size() ||
        size > (std::uint64_t{1} << 40)) {
      return ChunkedResult::kInvalid;
    }
    if (size == 0) break;
    // The data and its closing CR LF have to be there together. For "4\r\nWiki\r\n", pos is 3
    // after the size line, 6 more bytes are needed, and pos moves on to 9.
    if (in.size() - pos < size + 2) return ChunkedResult::kIncomplete;
    if (in.substr(pos + size, 2) != "\r\n") return ChunkedResult::kInvalid;
    out.append(in.substr(pos, size));
    pos += size + 2;
  }
  for (;;) {  // trailer fields, up to an empty line
    std::string_view line;
    // Trailer fields are read past and dropped. In "0\r\n\r\n" the first line found here is
    // already the empty one.
    if (auto r = next_line(line); r != ChunkedResult::kComplete) return r;
    if (line.empty()) break;
  }
  // Bytes after this point, such as the next request on the connection, remain the caller's to
  // handle.
  consumed = pos;
  return ChunkedResult::kComplete;
}

bool status_has_body(int status) {
  return !(status < 200 || status == 204 || status == 304);
}

std::string response_head(const HttpResponse& response, std::uint64_t body_size, bool close) {
  std::string head = "HTTP/1.1 " + std::to_string(response.status) + " " +
                     (response.reason.empty() ? reason_phrase(response.status) : response.reason) +
                     "\r\n";
  // A copy, so that the fields added below do not change the caller's response.
  HttpHeaders headers = response.headers;
  if (status_has_body(response.status)) {
    switch (response.delivery.framing) {
      case Framing::kContentLength:
        // A Content-Length set by the response is kept even if it differs from body_size, which
        // lets a response announce a length its body does not have.
        if (!headers.has("Content-Length")) {
          headers.add("Content-Length", std::to_string(body_size));
        }
        break;
      case Framing::kChunked:
        if (!headers.has("Transfer-Encoding")) headers.add("Transfer-Encoding", "chunked");
        break;
      // Neither field is added, so the end of the connection is what ends the body.
      case Framing::kClose:
        break;
    }
  }
  if (close && !headers.has("Connection")) headers.add("Connection", "close");
  for (const auto& f : headers.fields())
    head += f.name + ": " + f.value + "\r\n";
  head += "\r\n";
  return head;
}

}  // namespace jvr_test::http_wire

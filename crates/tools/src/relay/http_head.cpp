/*
 * Turns raw HTTP heads into decisions and new heads for a proxy, working on strings alone with no
 * sockets or shared state. A request goes through parse_request first; its result feeds authorized
 * and target_of, which yields where to connect and, for a plain request, the rewritten head to
 * send there. Response heads go through response_status and closing, and reply_text builds the
 * relay's own error answers. Failure is reported as an empty optional, false or 0.
 */
#include "relay/http_head.hpp"

#include <openssl/crypto.h>

#include <charconv>

#include "jvr_engine/url/url.hpp"
#include "kiln_text/ascii.hpp"
#include "kiln_text/base64.hpp"
#include "kiln_text/space.hpp"
#include "kiln_text/utf8.hpp"

namespace jvr_tools::relay {
namespace {

// The trailing line ends go first, so "A\r\nB\r\n\r\n" gives just "A" and "B". An empty head still
// gives one empty line, which is why callers may use the first line unchecked. The views point
// into the caller's text, which must outlive them.
std::vector<std::string_view> head_lines(std::string_view head) {
  while (head.ends_with("\r\n"))
    head.remove_suffix(2);
  std::vector<std::string_view> lines;
  while (true) {
    const auto end = head.find("\r\n");
    lines.push_back(head.substr(0, end));
    if (end == std::string_view::npos) break;
    head.remove_prefix(end + 2);
  }
  return lines;
}

// Only the name is lowercased, so the candidates must be given in lower case.
bool named(std::string_view name, std::initializer_list<std::string_view> names) {
  for (std::string_view one : names)
    if (kiln_text::ascii_lower(name) == one) return true;
  return false;
}

// Accepts 1 to 65535 with one optional plus, which from_chars would refuse by itself. "+443" gives
// 443, while "443x" stops before the end and "65536" is out of range, so both give none.
std::optional<std::uint16_t> port_number(std::string_view text) {
  if (text.starts_with('+')) text.remove_prefix(1);
  unsigned value = 0;
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (ec != std::errc() || end != text.data() + text.size() || text.empty() || value < 1 ||
      value > 65535)
    return std::nullopt;
  return static_cast<std::uint16_t>(value);
}

}  // namespace

std::optional<Request> parse_request(std::string_view head) {
  if (!kiln_text::valid_utf8(head)) return std::nullopt;
  const auto lines = head_lines(head);
  const auto first = lines.front();
  const auto one = first.find(' ');
  const auto two = one == std::string_view::npos ? one : first.find(' ', one + 1);
  if (two == std::string_view::npos || first.find(' ', two + 1) != std::string_view::npos)
    return std::nullopt;
  Request request{std::string(first.substr(0, one)),
                  std::string(first.substr(one + 1, two - one - 1)),
                  std::string(first.substr(two + 1)),
                  {}};
  if (request.method.empty() || request.target.empty() || !request.version.starts_with("HTTP/1."))
    return std::nullopt;
  for (std::size_t i = 1; i < lines.size(); ++i) {
    // The first colon splits the line, so "Host: a:80" keeps "a:80" as its value. A line with no
    // colon rejects the whole request.
    const auto colon = lines[i].find(':');
    if (colon == std::string_view::npos) return std::nullopt;
    request.headers.emplace_back(kiln_text::trim_unicode(lines[i].substr(0, colon)),
                                 kiln_text::trim_unicode(lines[i].substr(colon + 1)));
  }
  return request;
}

// The first proxy-authorization header decides alone; later ones are not looked at.
bool authorized(const Request& request, std::string_view password) {
  for (const auto& [name, value] : request.headers) {
    if (!named(name, {"proxy-authorization"})) continue;
    const auto space = value.find(' ');
    if (space == std::string::npos || !named(std::string_view(value).substr(0, space), {"basic"}))
      return false;
    const auto decoded = kiln_text::base64_decode(std::string_view(value).substr(space + 1));
    if (!decoded) return false;
    const std::string text(decoded->begin(), decoded->end());
    // Splitting at the first colon lets the password itself contain colons: "jvr:a:b" carries
    // "a:b".
    const auto colon = text.find(':');
    if (colon == std::string::npos) return false;
    const auto given = std::string_view(text).substr(colon + 1);
    // CRYPTO_memcmp takes one length for both sides, so the sizes must match first. Its running
    // time does not show where the bytes differ.
    return given.size() == password.size() &&
           CRYPTO_memcmp(given.data(), password.data(), password.size()) == 0;
  }
  return false;
}

std::optional<Target> target_of(const Request& request) {
  if (named(request.method, {"connect"})) {
    // The last colon is the one before the port, since an IPv6 host has its own: "[::1]:443"
    // splits at 5 and leaves "::1" once the brackets go.
    const auto colon = request.target.rfind(':');
    if (colon == std::string::npos) return std::nullopt;
    const auto port = port_number(std::string_view(request.target).substr(colon + 1));
    std::string_view host = std::string_view(request.target).substr(0, colon);
    if (host.starts_with('[') && host.ends_with(']')) host = host.substr(1, host.size() - 2);
    if (!port || host.empty() || host.find_first_of("/ @") != std::string_view::npos)
      return std::nullopt;
    return Target{std::string(host), *port, std::nullopt};
  }
  const auto url = jvr_engine::url::Url::parse(request.target);
  if (!url || url->scheme() != "http" || url->host().empty()) return std::nullopt;
  std::string host = url->host();
  if (host.starts_with('[') && host.ends_with(']')) host = host.substr(1, host.size() - 2);
  const std::uint16_t port = url->port().value_or(80);
  std::string path = url->path().empty() ? "/" : url->path();
  if (url->query()) path += "?" + *url->query();
  std::string head = request.method + " " + path + " " + request.version + "\r\n";
  bool has_host = false;
  for (const auto& [name, value] : request.headers) {
    has_host = has_host || named(name, {"host"});
    // The login is meant for the relay and must not reach the target. The other headers describe
    // the client's connection to the relay, and a single "Connection: close" replaces them below.
    if (named(name, {"proxy-authorization", "proxy-connection", "connection", "keep-alive"}))
      continue;
    head += name + ": " + value + "\r\n";
  }
  if (!has_host)
    head +=
        "Host: " + url->host() + (url->port() ? ":" + std::to_string(*url->port()) : "") + "\r\n";
  head += "Connection: close\r\n\r\n";
  return Target{host, port, head};
}

int response_status(std::string_view head) {
  if (!kiln_text::valid_utf8(head)) return 0;
  const auto space = head.find(' ');
  if (space == std::string_view::npos) return 0;
  const auto rest = head.substr(space + 1);
  // Stopping at "\r" as well as a space reads a status line with no reason phrase, such as
  // "HTTP/1.1 204\r\n".
  const auto end = rest.find_first_of(" \r");
  int status = 0;
  const auto word = rest.substr(0, end);
  const auto [at, ec] = std::from_chars(word.data(), word.data() + word.size(), status);
  return ec == std::errc() && at == word.data() + word.size() ? status : 0;
}

std::string closing(std::string_view head) {
  const std::string text = kiln_text::lossy_utf8(head);
  const auto lines = head_lines(text);
  std::string out;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    // The status line is kept whatever it holds; only the lines after it are tested as headers.
    if (i > 0) {
      const auto name = kiln_text::trim_unicode(lines[i].substr(0, lines[i].find(':')));
      if (named(name, {"connection", "keep-alive", "proxy-connection"})) continue;
    }
    out += std::string(lines[i]) + "\r\n";
  }
  return out + "Connection: close\r\n\r\n";
}

std::string reply_text(int status, std::string_view text) {
  std::string cut = kiln_text::lossy_utf8(text.substr(0, kiln_text::utf8_prefix_bytes(text, 200)));
  std::string clean;
  for (std::size_t at = 0; at < cut.size();) {
    const auto point = kiln_text::code_point_at(cut, at);
    // Control characters become spaces, so a line break in the text can't start a new header:
    // "a\r\nb" turns into "a", two spaces and "b". The length sent is counted after this, because
    // a two-byte control character shrinks to one byte.
    const bool control = point.value < 32 || (point.value >= 127 && point.value <= 159);
    clean += control ? std::string(" ") : cut.substr(at, point.length);
    at += point.length;
  }
  return "HTTP/1.1 " + std::to_string(status) + " " + clean +
         "\r\nContent-Type: text/plain; charset=utf-8\r\nContent-Length: " +
         std::to_string(clean.size()) + "\r\nConnection: close\r\n\r\n" + clean;
}

}  // namespace jvr_tools::relay

/*
 * Decides which tracker addresses may be contacted, and explains why an address cannot be read.
 * allowed parses the address, checks the scheme, then has host_of sort the host into a domain
 * name, an IP address or a refusal. Numeric hosts are first reduced to one 32-bit value, so every
 * spelling of an address meets the same range checks in is_public. refusal looks at parsing alone
 * and knows nothing of these network rules.
 */
#include <arpa/inet.h>
#include <variant>

#include "jvr_engine/url/url.hpp"
#include "jvr_torrent/trackers.hpp"
#include "kiln_text/ascii.hpp"
#include "kiln_text/hex.hpp"
#include "kiln_text/space.hpp"

namespace jvr_torrent::trackers {

namespace {

struct Domain {
  std::string name;
};
// Marks a host that is neither a usable name nor a valid address; allowed turns it down.
struct Refused {};
using Host = std::variant<Domain, Ip, Refused>;

// One part of a host as the URL standard's IPv4 parser reads it: "0x" hexadecimal, a leading
// "0" octal, else decimal.
std::optional<std::uint64_t> ipv4_number(std::string_view part) {
  unsigned radix = 10;
  if (part.size() >= 2 && part[0] == '0' && (part[1] == 'x' || part[1] == 'X')) {
    radix = 16;
    part.remove_prefix(2);
  } else if (part.size() >= 2 && part[0] == '0') {
    radix = 8;
    part.remove_prefix(1);
  }
  // A bare "0x" has no digits left and counts as 0.
  std::uint64_t value = 0;
  for (const char c : part) {
    const int digit = kiln_text::hex_value(c);
    if (digit < 0 || static_cast<unsigned>(digit) >= radix) return std::nullopt;
    value = value * radix + static_cast<unsigned>(digit);
    // Past 32 bits the address is refused anyway; stop before the number wraps.
    if (value > 0xFFFFFFFFull) value = 0x100000000ull;
  }
  return value;
}

// A host whose last part is a number is an IPv4 address in one of its forms ("127.1",
// "2130706433", "0x7f.0.0.1"), or no valid host at all.
Host ipv4_or_domain(std::string_view host) {
  std::vector<std::string_view> parts;
  for (std::size_t start = 0;;) {
    const auto dot = host.find('.', start);
    parts.push_back(host.substr(start, dot == std::string_view::npos ? dot : dot - start));
    if (dot == std::string_view::npos) break;
    start = dot + 1;
  }
  // One trailing dot is dropped, so "127.0.0.1." is still read as an address.
  if (parts.size() > 1 && parts.back().empty()) parts.pop_back();
  // The last part alone decides: "1.2.3.example" is a domain, while "example.1" must be an address
  // and is refused below.
  if (parts.back().empty() || !ipv4_number(parts.back())) return Domain{std::string(host)};
  if (parts.size() > 4) return Refused{};
  std::vector<std::uint64_t> numbers;
  for (const auto part : parts) {
    const auto number = part.empty() ? std::nullopt : ipv4_number(part);
    if (!number) return Refused{};
    numbers.push_back(*number);
  }
  std::uint64_t value = numbers.back();
  const auto rest = numbers.size() - 1;
  // The last part fills all bytes the earlier parts leave open. For "127.1" rest is 1, so the last
  // part may use 24 bits; 1 plus 127 shifted left by 24 gives 0x7F000001, which is 127.0.0.1.
  if (value >= (1ull << (8 * (4 - rest)))) return Refused{};
  for (std::size_t i = 0; i < rest; ++i) {
    if (numbers[i] > 255) return Refused{};
    value += numbers[i] << (8 * (3 - i));
  }
  return Ip::of_v4(static_cast<std::uint32_t>(value));
}

Host host_of(const jvr_engine::url::Url& url) {
  const std::string& written = url.host();
  if (written.empty()) return Refused{};
  if (written.front() == '[') {
    // inet_pton needs a null-terminated string, hence the copy.
    const std::string inner(url.host_name());
    std::array<std::uint8_t, 16> bytes{};
    if (inet_pton(AF_INET6, inner.c_str(), bytes.data()) != 1) return Refused{};
    return Ip::of_v6(bytes);
  }
  return ipv4_or_domain(written);
}

bool in_v4(std::uint32_t ip, std::uint32_t net, unsigned bits) {
  // Shifting a 32-bit value by 32 is undefined, so zero bits gets its own case. net must have its
  // host bits clear, or nothing would match.
  const std::uint32_t mask = bits == 0 ? 0 : ~std::uint32_t{0} << (32 - bits);
  return (ip & mask) == net;
}

std::uint32_t v4_at(const std::array<std::uint8_t, 16>& b, std::size_t at) {
  return (std::uint32_t{b[at]} << 24) | (std::uint32_t{b[at + 1]} << 16) |
         (std::uint32_t{b[at + 2]} << 8) | b[at + 3];
}

bool starts_v6(const std::array<std::uint8_t, 16>& b, std::initializer_list<std::uint8_t> prefix) {
  std::size_t i = 0;
  for (const auto byte : prefix) {
    if (b[i++] != byte) return false;
  }
  return true;
}

}  // namespace

bool is_public(const Ip& ip) {
  if (!ip.v6) {
    const std::uint32_t a = ip.v4;
    if (a == 0 || a == 0xFFFFFFFFu) return false;
    return !(in_v4(a, 0x0A000000u, 8) || in_v4(a, 0x7F000000u, 8) || in_v4(a, 0xAC100000u, 12) ||
             in_v4(a, 0xC0A80000u, 16) || in_v4(a, 0xA9FE0000u, 16) || in_v4(a, 0x64400000u, 10) ||
             in_v4(a, 0xE0000000u, 4));
  }
  const auto& b = ip.bytes;
  const bool zero_head = starts_v6(b, {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0});
  if (zero_head && (b[15] == 0 || b[15] == 1)) return false;  // :: and ::1
  if (b[0] == 0xFE && (b[1] & 0xC0) == 0x80) return false;    // fe80::/10, link-local
  if (b[0] == 0xFE && (b[1] & 0xC0) == 0xC0) return false;    // fec0::/10, site-local
  if (b[0] == 0xFF) return false;                             // multicast
  if ((b[0] & 0xFE) == 0xFC) return false;                    // fc00::/7, unique local
  // Forms that carry an IPv4 address reach that address: mapped, 6to4 and NAT64.
  if (starts_v6(b, {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0xFF, 0xFF})) {
    return is_public(Ip::of_v4(v4_at(b, 12)));
  }
  if (starts_v6(b, {0x20, 0x02})) return is_public(Ip::of_v4(v4_at(b, 2)));
  if (starts_v6(b, {0x00, 0x64, 0xFF, 0x9B, 0, 0, 0, 0, 0, 0, 0, 0})) {
    return is_public(Ip::of_v4(v4_at(b, 12)));
  }
  return true;
}

// nullopt means there is nothing to report: the address parses, or it is empty.
std::optional<std::string> refusal(std::string_view address) {
  const auto url = jvr_engine::url::Url::parse(kiln_text::trim_unicode(address));
  if (url || url.error() == jvr_engine::url::UrlError::Empty) return std::nullopt;
  return jvr_engine::url::message(url.error());
}

bool allowed(std::string_view address, bool no_udp) {
  const auto url = jvr_engine::url::Url::parse(kiln_text::trim_unicode(address));
  if (!url) return false;
  const std::string& scheme = url->scheme();
  if (scheme != "http" && scheme != "https" && (no_udp || scheme != "udp")) return false;
  const Host host = host_of(*url);
  if (const auto* domain = std::get_if<Domain>(&host)) {
    std::string_view name = domain->name;
    // "localhost." names the same host as "localhost", so trailing dots go before the comparison.
    // A name made only of dots ends up empty and is turned down.
    while (name.ends_with('.'))
      name.remove_suffix(1);
    const std::string lower = kiln_text::ascii_lower(name);
    return !lower.empty() && lower != "localhost" && !lower.ends_with(".localhost") &&
           !lower.ends_with(".local");
  }
  if (const auto* ip = std::get_if<Ip>(&host)) return is_public(*ip);
  return false;
}

}  // namespace jvr_torrent::trackers

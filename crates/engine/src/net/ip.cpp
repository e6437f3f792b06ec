/*
 * Converts IPv4 and IPv6 addresses between text and octets in network order, through inet_pton and
 * inet_ntop. Both address types share one pair of templates, told apart by family and array size.
 * IpAddr tries the two parsers in turn and passes its other calls to the kind it holds.
 */
#include "jvr_engine/net/ip.hpp"

#include <arpa/inet.h>

#include <cstring>

namespace jvr_engine::net {

namespace {

// inet_pton needs a terminated string; addresses are short, so longer texts are no address.
template <class Octets>
std::optional<Octets> pton(int family, std::string_view text) {
  char buffer[INET6_ADDRSTRLEN + 1];
  // The strict bound leaves one byte for the terminator.
  if (text.empty() || text.size() >= sizeof buffer) return std::nullopt;
  std::memcpy(buffer, text.data(), text.size());
  buffer[text.size()] = '\0';
  Octets octets{};
  // inet_pton gives 0 for malformed text and -1 for an unknown family, so 1 alone means the octets
  // were filled.
  if (inet_pton(family, buffer, octets.data()) != 1) return std::nullopt;
  return octets;
}

// The array must fit the family, 4 bytes for AF_INET and 16 for AF_INET6, because inet_ntop goes
// by the family and is told no input size.
template <class Octets>
std::string ntop(int family, const Octets& octets) {
  char buffer[INET6_ADDRSTRLEN];
  if (inet_ntop(family, octets.data(), buffer, sizeof buffer) == nullptr) return {};
  return buffer;
}

}  // namespace

std::optional<Ipv4Addr> Ipv4Addr::parse(std::string_view text) {
  auto octets = pton<std::array<std::uint8_t, 4>>(AF_INET, text);
  if (!octets) return std::nullopt;
  return Ipv4Addr{*octets};
}

std::string Ipv4Addr::to_string() const {
  return ntop(AF_INET, octets);
}

std::optional<Ipv6Addr> Ipv6Addr::parse(std::string_view text) {
  auto octets = pton<std::array<std::uint8_t, 16>>(AF_INET6, text);
  if (!octets) return std::nullopt;
  return Ipv6Addr{*octets};
}

std::string Ipv6Addr::to_string() const {
  return ntop(AF_INET6, octets);
}

bool Ipv6Addr::is_loopback() const {
  std::array<std::uint8_t, 16> one{};
  one[15] = 1;
  return octets == one;
}

// IPv6 text needs a colon and IPv4 text cannot have one, so the order of the attempts does not
// change the result.
std::optional<IpAddr> IpAddr::parse(std::string_view text) {
  if (auto v4 = Ipv4Addr::parse(text)) return IpAddr(*v4);
  if (auto v6 = Ipv6Addr::parse(text)) return IpAddr(*v6);
  return std::nullopt;
}

bool IpAddr::is_loopback() const {
  if (const auto* a = v4()) return a->is_loopback();
  return std::get<Ipv6Addr>(value_).is_loopback();
}

std::string IpAddr::to_string() const {
  if (const auto* a = v4()) return a->to_string();
  return std::get<Ipv6Addr>(value_).to_string();
}

}  // namespace jvr_engine::net

/*
 * Tells whether an address or host name belongs to this machine or a local network rather than the
 * public internet. Addresses are compared with fixed blocks, and IPv6 forms that embed an IPv4
 * address are judged by that address. Host text that parses as an IP address takes the same path,
 * while other names are judged by their spelling alone, without being resolved.
 */
#include "jvr_engine/net/internal.hpp"

#include <array>
#include <cstdint>
#include <string>

#include "kiln_text/ascii.hpp"

namespace jvr_engine::net {
namespace {

bool in_block(const Ipv4Addr& ip, std::uint32_t block, unsigned bits) {
  const std::uint32_t value = (std::uint32_t{ip.octets[0]} << 24) |
                              (std::uint32_t{ip.octets[1]} << 16) |
                              (std::uint32_t{ip.octets[2]} << 8) | ip.octets[3];
  // Shifting a 32-bit value by 32 is undefined, so a prefix of 0 bits gets its empty mask
  // directly.
  const std::uint32_t mask = bits == 0 ? 0 : ~std::uint32_t{0} << (32 - bits);
  return (value & mask) == (block & mask);
}

bool internal_v4(const Ipv4Addr& ip) {
  struct Block {
    std::uint32_t start;
    unsigned bits;
  };
  static constexpr std::array<Block, 11> kBlocks = {{
      {0x00000000u, 8},   // this network
      {0x0A000000u, 8},   // private
      {0x64400000u, 10},  // shared address space
      {0x7F000000u, 8},   // loopback
      {0xA9FE0000u, 16},  // link-local
      {0xAC100000u, 12},  // private
      {0xC0000000u, 24},  // protocol assignments
      {0xC0A80000u, 16},  // private
      {0xC6120000u, 15},  // benchmarking
      {0xE0000000u, 4},   // multicast
      {0xF0000000u, 4},   // reserved, broadcast included
  }};
  for (const Block& block : kBlocks)
    if (in_block(ip, block.start, block.bits)) return true;
  return false;
}

// The index is not checked, so head must have at most 16 entries.
bool starts_with(const std::array<std::uint8_t, 16>& bytes, std::initializer_list<int> head) {
  std::size_t i = 0;
  for (const int b : head)
    if (bytes[i++] != b) return false;
  return true;
}

Ipv4Addr v4_at(const std::array<std::uint8_t, 16>& bytes, std::size_t at) {
  return Ipv4Addr{{bytes[at], bytes[at + 1], bytes[at + 2], bytes[at + 3]}};
}

bool internal_v6(const Ipv6Addr& ip) {
  const auto& b = ip.octets;
  if (ip.is_unspecified() || ip.is_loopback()) return true;
  if (b[0] == 0xFF) return true;                           // multicast
  // Testing just the top bit of the second byte covers FE80 to FEFF, which takes in both ranges at
  // once.
  if (b[0] == 0xFE && (b[1] & 0x80) == 0x80) return true;  // link-local and old site-local
  if ((b[0] & 0xFE) == 0xFC) return true;                  // unique local
  // Forms that carry an IPv4 address reach that address: compatible, mapped, NAT64, 6to4.
  if (starts_with(b, {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}) ||
      starts_with(b, {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0xFF, 0xFF}) ||
      starts_with(b, {0x00, 0x64, 0xFF, 0x9B, 0, 0, 0, 0, 0, 0, 0, 0})) {
    return internal_v4(v4_at(b, 12));
  }
  // Here the IPv4 address follows the two-byte prefix: 2002:c0a8:101:: is judged as 192.168.1.1.
  if (starts_with(b, {0x20, 0x02})) return internal_v4(v4_at(b, 2));
  return false;
}

}  // namespace

bool internal(const IpAddr& ip) {
  if (const auto* v4 = ip.v4()) return internal_v4(*v4);
  return internal_v6(*ip.v6());
}

bool internal_host(std::string_view host) {
  // URLs write IPv6 addresses in brackets, which the address parser does not accept.
  if (host.starts_with('[') && host.ends_with(']')) host = host.substr(1, host.size() - 2);
  if (host.empty()) return true;
  if (auto ip = IpAddr::parse(host)) return internal(*ip);
  // A fully qualified name may end in a dot, and "nas.lan." must match like "nas.lan". A host made
  // of dots alone ends up empty and counts as internal below.
  while (host.ends_with('.'))
    host.remove_suffix(1);
  const std::string name = kiln_text::ascii_lower(host);
  if (name.find('.') == std::string::npos) return true;
  // The leading dot makes a suffix match whole labels: "nas.lan" matches, "nas.wlan" does not.
  static constexpr std::array<std::string_view, 6> kLocal = {
      ".localhost", ".local", ".internal", ".lan", ".home.arpa", ".intranet"};
  for (const std::string_view suffix : kLocal)
    if (name.ends_with(suffix)) return true;
  return false;
}

}  // namespace jvr_engine::net

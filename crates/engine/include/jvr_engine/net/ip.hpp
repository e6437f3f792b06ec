/*
 * Stores IP addresses as raw octets, leading byte first, so the range tests need only look at the
 * first one or two bytes. IpAddr holds exactly one of the two families, and callers branch on
 * family() or on whichever of v4() and v6() is not null.
 */
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

namespace jvr_engine::net {

enum class IpFamily : std::uint8_t { V4, V6 };

struct Ipv4Addr {
  std::array<std::uint8_t, 4> octets{};

  static std::optional<Ipv4Addr> parse(std::string_view text);
  std::string to_string() const;
  // 127.0.0.0/8.
  bool is_loopback() const { return octets[0] == 127; }
  // 169.254.0.0/16.
  bool is_link_local() const { return octets[0] == 169 && octets[1] == 254; }
  bool is_unspecified() const { return octets == std::array<std::uint8_t, 4>{}; }
  bool operator==(const Ipv4Addr&) const = default;
};

struct Ipv6Addr {
  // For fe80::1 the first two octets are 0xfe and 0x80.
  std::array<std::uint8_t, 16> octets{};

  // Without brackets.
  static std::optional<Ipv6Addr> parse(std::string_view text);
  // The shortest form, as addresses are usually written ("2606:4700::1111").
  std::string to_string() const;
  // ::1 only.
  bool is_loopback() const;
  // fe80::/10.
  bool is_link_local() const { return octets[0] == 0xfe && (octets[1] & 0xc0) == 0x80; }
  // fc00::/7.
  bool is_unique_local() const { return (octets[0] & 0xfe) == 0xfc; }
  bool is_unspecified() const { return octets == std::array<std::uint8_t, 16>{}; }
  bool operator==(const Ipv6Addr&) const = default;
};

// An IPv4 or IPv6 address.
class IpAddr {
 public:
  IpAddr() = default;
  // Not explicit, so either family converts where an IpAddr is expected.
  IpAddr(Ipv4Addr v4) : value_(v4) {}
  IpAddr(Ipv6Addr v6) : value_(v6) {}

  // Either family; IPv6 without brackets.
  static std::optional<IpAddr> parse(std::string_view text);

  bool is_v4() const { return std::holds_alternative<Ipv4Addr>(value_); }
  IpFamily family() const { return is_v4() ? IpFamily::V4 : IpFamily::V6; }
  // 127.0.0.0/8 or ::1: traffic that stays on this computer.
  bool is_loopback() const;
  // Null for the other family; otherwise it points into this object and must not outlive it.
  const Ipv4Addr* v4() const { return std::get_if<Ipv4Addr>(&value_); }
  const Ipv6Addr* v6() const { return std::get_if<Ipv6Addr>(&value_); }
  std::string to_string() const;

  bool operator==(const IpAddr&) const = default;

 private:
  // The first alternative sets the default, so an IpAddr made without arguments is 0.0.0.0.
  std::variant<Ipv4Addr, Ipv6Addr> value_;
};

}  // namespace jvr_engine::net

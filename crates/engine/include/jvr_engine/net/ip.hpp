#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

namespace jvr_engine::net {

struct Ipv4Addr {
  std::array<std::uint8_t, 4> octets{};

  static std::optional<Ipv4Addr> parse(std::string_view text);
  std::string to_string() const;
  bool operator==(const Ipv4Addr&) const = default;
};

struct Ipv6Addr {
  std::array<std::uint8_t, 16> octets{};

  // Without brackets.
  static std::optional<Ipv6Addr> parse(std::string_view text);
  // The shortest form, as addresses are usually written ("2606:4700::1111").
  std::string to_string() const;
  bool operator==(const Ipv6Addr&) const = default;
};

// An IPv4 or IPv6 address.
class IpAddr {
 public:
  IpAddr() = default;
  IpAddr(Ipv4Addr v4) : value_(v4) {}
  IpAddr(Ipv6Addr v6) : value_(v6) {}

  // Either family; IPv6 without brackets.
  static std::optional<IpAddr> parse(std::string_view text);

  bool is_v4() const { return std::holds_alternative<Ipv4Addr>(value_); }
  const Ipv4Addr* v4() const { return std::get_if<Ipv4Addr>(&value_); }
  const Ipv6Addr* v6() const { return std::get_if<Ipv6Addr>(&value_); }
  std::string to_string() const;

  bool operator==(const IpAddr&) const = default;

 private:
  std::variant<Ipv4Addr, Ipv6Addr> value_;
};

}  // namespace jvr_engine::net

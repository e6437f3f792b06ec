#pragma once

#include <cstdint>
#include <expected>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <variant>
#include <vector>

#include "jvr_engine/net/ip.hpp"
#include "jvr_engine/net/socket_addr.hpp"

namespace jvr_engine::dns {

// Which DNS answers: the operating system's resolver or servers asked over TCP, TLS or HTTPS.
class DnsKind {
 public:
  struct System {
    bool operator==(const System&) const = default;
  };
  struct Plain {
    std::vector<net::SocketAddr> servers;
    bool operator==(const Plain&) const = default;
  };
  struct Tls {
    std::string name;  // what the servers' certificates must show
    std::vector<net::SocketAddr> servers;
    bool operator==(const Tls&) const = default;
  };
  struct Https {
    std::string address;                 // the service's https:// address, parsed when used
    std::vector<net::IpAddr> addresses;  // empty: look the server's name up
    bool operator==(const Https&) const = default;
  };
  using Variant = std::variant<System, Plain, Tls, Https>;

  DnsKind() = default;
  template <class V>
  requires std::is_constructible_v<Variant, V&&> DnsKind(V&& value)
      : value_(std::forward<V>(value)) {}

  const Variant& value() const { return value_; }
  template <class V>
  const V* get_if() const {
    return std::get_if<V>(&value_);
  }

  bool operator==(const DnsKind&) const = default;

 private:
  Variant value_;
};

struct DnsChoice {
  DnsKind kind;
  // Names this DNS inside error sentences.
  std::string label = "the system's DNS";
  // Ask the system's resolver when the chosen DNS cannot answer (but not when the name does not
  // exist).
  bool fallback = false;

  bool is_system() const { return kind.get_if<DnsKind::System>() != nullptr; }

  bool operator==(const DnsChoice&) const = default;
};

// Reads a typed list of servers ("9.9.9.9, [2620:fe::fe]:853"); an address without a port gets
// default_port. The error is the first entry that is no address, as written.
std::expected<std::vector<net::SocketAddr>, std::string> parse_servers(std::string_view text,
                                                                       std::uint16_t default_port);

}  // namespace jvr_engine::dns

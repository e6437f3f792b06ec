#pragma once

#include <cstdint>
#include <expected>
#include <memory>
#include <optional>
#include <string>
#include <type_traits>
#include <utility>
#include <variant>
#include <vector>

#include "jvr_engine/net/ip.hpp"
#include "jvr_engine/net/net_error.hpp"
#include "jvr_engine/url/url.hpp"
#include "jvr_platform/io_error.hpp"

namespace jvr_engine::net {

// A resolved network adapter; never changed once made, so routes share it.
struct Binding {
  std::string label;  // the adapter's name, or "name (address)" when the setting named an address
  std::string name;
  std::uint32_t index = 0;
  std::optional<Ipv4Addr> ipv4;
  std::optional<Ipv6Addr> ipv6;  // at least one of the two is present

  // The one family the route uses: IPv4 when it has an IPv4 address.
  IpFamily family() const { return ipv4 ? IpFamily::V4 : IpFamily::V6; }

  // Binds an unconnected socket to the adapter (its device and its local address of that
  // family, port 0), so that the connection leaves through it whatever the routing table says.
  std::expected<void, jvr_platform::IoError> pin(int socket, IpFamily family) const;

  bool operator==(const Binding&) const = default;
};

// The path that one run's connections take.
class Route {
 public:
  // No adapter chosen: the system picks the route.
  struct Any {
    bool operator==(const Any&) const = default;
  };
  // An adapter was chosen but cannot be used now; holds the text to show for it.
  struct Unavailable {
    std::string text;
    bool operator==(const Unavailable&) const = default;
  };
  struct Bound {
    std::shared_ptr<const Binding> binding;
    bool operator==(const Bound& other) const;
  };
  using Variant = std::variant<Any, Unavailable, Bound>;

  Route() = default;
  template <class V>
  requires std::is_constructible_v<Variant, V&&> Route(V&& value)
      : value_(std::forward<V>(value)) {}

  const Variant& value() const { return value_; }
  template <class V>
  const V* get_if() const {
    return std::get_if<V>(&value_);
  }

  bool is_any() const { return std::holds_alternative<Any>(value_); }
  // None for Any; the held text, or the binding's label.
  std::optional<std::string> label() const;

  // Whether a connection to the address may go through the route. Loopback targets always may
  // through a bound route: they never leave this computer.
  std::expected<void, NetError> check(const IpAddr& ip) const;
  // The addresses, in their order, that the route can reach; agrees with check for Any and
  // Bound, keeps everything for Unavailable (check refuses it all anyway).
  std::vector<IpAddr> keep(const std::vector<IpAddr>& addresses) const;

  bool operator==(const Route&) const = default;

 private:
  Variant value_;
};

// check for an address whose host is an IP literal; a host name fails only through an
// Unavailable route, its addresses are checked once it is resolved.
std::expected<void, NetError> check_url(const Route& route, const url::Url& address);

}  // namespace jvr_engine::net

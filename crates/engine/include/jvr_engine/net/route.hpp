#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <type_traits>
#include <utility>
#include <variant>

#include "jvr_engine/net/ip.hpp"

namespace jvr_engine::net {

// A resolved network adapter; never changed once made, so routes share it.
struct Binding {
  std::string label;  // the adapter's name, or "name (address)" when the setting named an address
  std::string name;
  std::uint32_t index = 0;
  std::optional<Ipv4Addr> ipv4;
  std::optional<Ipv6Addr> ipv6;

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

  bool operator==(const Route&) const = default;

 private:
  Variant value_;
};

}  // namespace jvr_engine::net

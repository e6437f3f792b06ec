#pragma once

#include <string>
#include <type_traits>
#include <utility>
#include <variant>

#include "jvr_engine/net/ip.hpp"

namespace jvr_engine::net {

// Why a connection may not go through the chosen network adapter.
class NetError {
 public:
  struct Down {
    std::string label;
    std::string text() const;
    bool operator==(const Down&) const = default;
  };
  struct Family {
    std::string label;
    IpAddr ip;  // the target
    std::string text() const;
    bool operator==(const Family&) const = default;
  };
  struct Unbound {
    std::string label;
    std::string text() const;
    bool operator==(const Unbound&) const = default;
  };
  struct NotSupported {
    std::string label;
    std::string what;
    std::string text() const;
    bool operator==(const NotSupported&) const = default;
  };
  using Variant = std::variant<Down, Family, Unbound, NotSupported>;

  template <class V>
  requires std::is_constructible_v<Variant, V&&> NetError(V&& value)
      : value_(std::forward<V>(value)) {}

  const Variant& value() const { return value_; }
  template <class V>
  const V* get_if() const {
    return std::get_if<V>(&value_);
  }

  std::string text() const;

  bool operator==(const NetError&) const = default;

 private:
  Variant value_;
};

}  // namespace jvr_engine::net

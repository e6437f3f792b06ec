#pragma once

#include <optional>
#include <string>
#include <type_traits>
#include <utility>
#include <variant>

#include "jvr_engine/net/ip.hpp"
#include "jvr_platform/io_error.hpp"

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

// A connection that could not be made. When the route refused the target the I/O error is of the
// network-unreachable kind, its message the refusal's sentence, and the refusal travels with it.
struct ConnectError {
  jvr_platform::IoError io;
  std::optional<NetError> refusal;

  static ConnectError refused(NetError error);
  const std::string& text() const { return io.message; }
  bool operator==(const ConnectError&) const = default;
};

}  // namespace jvr_engine::net

/*
 * Holds exactly one reason for a failed look-up in a variant, so callers can branch on the case
 * through get_if or show its sentence through text.
 */
#pragma once

#include <string>
#include <type_traits>
#include <utility>
#include <variant>

#include "jvr_engine/net/net_error.hpp"

namespace jvr_engine::dns {

// Why a name could not be looked up. `dns` names the DNS that was asked: the choice's label,
// or "the system's DNS".
class DnsError {
 public:
  // Kept apart from Unreachable because ask treats a missing name as final, whatever the fallback.
  struct NoSuchName {
    std::string dns;
    std::string host;
    std::string text() const;
    bool operator==(const NoSuchName&) const = default;
  };
  struct Unreachable {
    std::string dns;
    std::string host;
    std::string why;
    std::string text() const;
    bool operator==(const Unreachable&) const = default;
  };
  // Has no host, since build can fail this way before it is given a name.
  struct Setup {
    std::string dns;
    std::string why;
    std::string text() const;
    bool operator==(const Setup&) const = default;
  };
  struct Adapter {
    net::NetError error;
    std::string text() const { return error.text(); }
    bool operator==(const Adapter&) const = default;
  };
  using Variant = std::variant<NoSuchName, Unreachable, Setup, Adapter>;

  // Implicit, so a function can return a bare case; with no default constructor, an error cannot
  // exist without a reason.
  template <class V>
  requires std::is_constructible_v<Variant, V&&> DnsError(V&& value)
      : value_(std::forward<V>(value)) {}

  const Variant& value() const { return value_; }
  // Null when another case is held; the pointer is into this object and must not outlive it.
  template <class V>
  const V* get_if() const {
    return std::get_if<V>(&value_);
  }

  std::string text() const;

  bool operator==(const DnsError&) const = default;

 private:
  Variant value_;
};

}  // namespace jvr_engine::dns

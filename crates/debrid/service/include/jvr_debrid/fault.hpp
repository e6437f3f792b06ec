#pragma once
// The debrid component's error: the service can't do it, or a fault of the engine's fault
// vocabulary.

#include <cstdint>
#include <optional>
#include <string>
#include <variant>

#include "jvr_engine/unlock/service_fault.hpp"

namespace jvr_debrid {

using jvr_engine::unlock::ServiceFault;

// The text of an answer whose JSON has the wrong shape.
inline constexpr const char* kUnreadable = "an answer JVR can't read";

class Fault {
 public:
  struct Unsupported {
    bool operator==(const Unsupported&) const = default;
  };
  using Variant = std::variant<Unsupported, ServiceFault>;

  Fault(Unsupported value) : value_(value) {}
  Fault(ServiceFault value) : value_(std::move(value)) {}
  template <class V>
  requires std::is_constructible_v<ServiceFault::Variant, V&&> Fault(V&& value)
      : value_(ServiceFault(std::forward<V>(value))) {}

  const Variant& value() const { return value_; }
  bool unsupported() const { return std::holds_alternative<Unsupported>(value_); }
  // The service fault, when it is one.
  const ServiceFault* fault() const { return std::get_if<ServiceFault>(&value_); }
  template <class V>
  const V* get_if() const {
    const ServiceFault* f = fault();
    return f == nullptr ? nullptr : f->get_if<V>();
  }

  // "Unsupported", or "Service(" + the fault's debug text + ")".
  std::string debug() const;
  // Unsupported as "this file host isn't supported".
  ServiceFault service() const;

  bool operator==(const Fault&) const = default;

 private:
  Variant value_;
};

// TooManyRequests waiting the answer's Retry-After seconds, or without a wait.
ServiceFault too_many(std::optional<std::uint64_t> retry_after);
// Other(kUnreadable).
Fault unreadable();
// The fault of an answer that is not the JSON it should be: unreadable below status 500,
// ServiceDown from 500.
Fault unreadable_at(std::uint16_t status);

}  // namespace jvr_debrid

/*
 * Builds faults that several services share and reduces a Fault to a ServiceFault or to debug
 * text.
 */
#include "jvr_debrid/fault.hpp"

#include <algorithm>
#include <chrono>
#include <limits>

namespace jvr_debrid {

std::string Fault::debug() const {
  if (const ServiceFault* f = fault()) return "Service(" + f->debug() + ")";
  return "Unsupported";
}

// An unsupported host has no ServiceFault inside, so it becomes an Other with a readable text.
ServiceFault Fault::service() const {
  if (const ServiceFault* f = fault()) return *f;
  return ServiceFault::Other{"this file host isn't supported"};
}

ServiceFault too_many(std::optional<std::uint64_t> retry_after) {
  if (!retry_after) return ServiceFault::TooManyRequests{};
  // A wait beyond what milliseconds hold is as good as for ever; the pause clamps it anyway.
  constexpr std::uint64_t kMost = std::numeric_limits<std::int64_t>::max() / 1000;
  // A wait of 30 stays 30 seconds. Capping before the cast keeps a huge value from turning
  // negative and leaves room for a later conversion to milliseconds.
  const auto seconds = static_cast<std::int64_t>(std::min(*retry_after, kMost));
  return ServiceFault::TooManyRequests{std::chrono::seconds(seconds)};
}

Fault unreadable() {
  return ServiceFault::Other{kUnreadable};
}

Fault unreadable_at(std::uint16_t status) {
  // An unreadable body with status 503 is blamed on the service being down; with 200 or 404 it is
  // reported as unreadable.
  if (status >= 500) return ServiceFault::ServiceDown{};
  return unreadable();
}

}  // namespace jvr_debrid

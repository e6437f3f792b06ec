/*
 * Finds the local address from which the system would reach a target. SOURCE is a process-wide
 * hook that answers nullopt until a function is set, and system_source asks the platform layer,
 * converting the address on the way in and out.
 */
#include "jvr_engine/net/source.hpp"

#include <algorithm>

#include "jvr_platform/adapters.hpp"

namespace jvr_engine::net {

// Initialised at compile time, so code that runs during static initialisation can already use it.
constinit SourceHook SOURCE;

// The first function set stays: the exchange succeeds only from null, so later or competing calls
// return false and change nothing.
bool SourceHook::set(Fn fn) {
  Fn none = nullptr;
  return fn != nullptr && fn_.compare_exchange_strong(none, fn);
}

std::optional<IpAddr> SourceHook::operator()(const IpAddr& target) const {
  const Fn fn = fn_.load();
  if (fn == nullptr) return std::nullopt;
  return fn(target);
}

std::optional<IpAddr> system_source(const IpAddr& target) {
  jvr_platform::IpAddress raw;
  if (const auto* v4 = target.v4()) {
    raw.family = jvr_platform::AddressFamily::V4;
    std::ranges::copy(v4->octets, raw.octets.begin());
  } else {
    raw.family = jvr_platform::AddressFamily::V6;
    raw.octets = target.v6()->octets;
  }
  const auto source = jvr_platform::source_address(raw);
  if (!source) return std::nullopt;
  if (source->family == jvr_platform::AddressFamily::V6) return IpAddr(Ipv6Addr{source->octets});
  Ipv4Addr v4;
  // An IPv4 answer uses just the first four octets of the shared array.
  std::copy_n(source->octets.begin(), 4, v4.octets.begin());
  return IpAddr(v4);
}

}  // namespace jvr_engine::net

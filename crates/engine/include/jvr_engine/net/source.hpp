#pragma once

#include <atomic>
#include <optional>

#include "jvr_engine/net/ip.hpp"

namespace jvr_engine::net {

// A process-wide function giving the local address the system would send from to reach a
// target; the program sets it once at start.
class SourceHook {
 public:
  using Fn = std::optional<IpAddr> (*)(const IpAddr& target);

  constexpr SourceHook() = default;
  SourceHook(const SourceHook&) = delete;
  SourceHook& operator=(const SourceHook&) = delete;

  // Only the first function is taken; false when one was set already.
  bool set(Fn fn);
  // None while no function is set.
  std::optional<IpAddr> operator()(const IpAddr& target) const;

 private:
  std::atomic<Fn> fn_{nullptr};
};

extern SourceHook SOURCE;

// The system's source address for the best route to the target: what start-up puts in SOURCE.
// None when there is no route or the answer is of the other family.
std::optional<IpAddr> system_source(const IpAddr& target);

}  // namespace jvr_engine::net

/*
 * Reads the system clock as whole Unix seconds, giving zero for any time before 1970.
 */
#include "jvr_engine/agent/clock.hpp"

#include <chrono>

namespace jvr_engine::agent {

std::uint64_t now_unix() {
  const auto since = std::chrono::duration_cast<std::chrono::seconds>(
      std::chrono::system_clock::now().time_since_epoch());
  return since.count() > 0 ? static_cast<std::uint64_t>(since.count()) : 0;
}

}  // namespace jvr_engine::agent

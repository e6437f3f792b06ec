#include "jvr_platform/last_input.hpp"

namespace jvr_platform {

// Without a window-system connection of its own the platform layer cannot read the input
// time; the answer "unknown" keeps limits that apply while the user is present in force.
std::optional<std::chrono::milliseconds> since_last_input() {
  return std::nullopt;
}

}  // namespace jvr_platform

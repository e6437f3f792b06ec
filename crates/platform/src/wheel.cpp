/*
 * Gives a fixed count of three lines, without reading any setting.
 */
#include "jvr_platform/wheel.hpp"

namespace jvr_platform {

std::uint32_t wheel_lines() {
  return 3;
}

}  // namespace jvr_platform

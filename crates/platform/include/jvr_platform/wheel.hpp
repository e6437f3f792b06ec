#pragma once
// How far one notch of the mouse wheel scrolls.

#include <cstdint>

namespace jvr_platform {

// One screen per notch instead of a number of lines.
inline constexpr std::uint32_t kWheelPageScroll = 0xFFFFFFFFu;

// Lines per wheel notch. The Linux desktops keep no such setting, so it is the usual 3.
std::uint32_t wheel_lines();

}  // namespace jvr_platform

#pragma once
// How long ago the user last pressed a key or moved the mouse.

#include <chrono>
#include <optional>

namespace jvr_platform {

// None when the system does not tell: callers then act as if the user were present.
std::optional<std::chrono::milliseconds> since_last_input();

}  // namespace jvr_platform

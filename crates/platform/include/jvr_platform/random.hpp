#pragma once

#include <cstdint>
#include <span>

namespace jvr_platform {

// Fills the bytes from the system's secure random source; false when it cannot.
bool secure_random(std::span<std::uint8_t> bytes);

}  // namespace jvr_platform

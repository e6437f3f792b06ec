#pragma once

#include <cstdint>

namespace jvr_engine::agent {

// The current UTC time in whole seconds since 1970-01-01; 0 when the clock is earlier.
std::uint64_t now_unix();

}  // namespace jvr_engine::agent

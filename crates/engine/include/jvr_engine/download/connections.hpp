#pragma once
// How many connections a download uses when nobody chose: the engine's, the command line's and
// the settings' starting value.
#include <cstdint>

namespace jvr_engine::download {

inline constexpr std::uint32_t kDefaultConnections = 8;

}  // namespace jvr_engine::download

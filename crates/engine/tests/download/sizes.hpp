/*
 * Gives the download tests one shared constant for 1,048,576 bytes.
 */
#pragma once

#include <cstdint>

namespace jvr_engine::download {

inline constexpr std::uint64_t kMiB = 1'048'576;

}  // namespace jvr_engine::download

#pragma once

#include <cstdint>
#include <span>

namespace jvr_geo {

// The xz stream the build made; empty when the build had no data to make it from.
std::span<const std::uint8_t> embedded_table();

}  // namespace jvr_geo

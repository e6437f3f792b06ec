#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace jvr_geo {

// The bytes of a whole xz stream; none when it is damaged or incomplete.
std::optional<std::vector<std::uint8_t>> unpack_xz(std::span<const std::uint8_t> packed);

}  // namespace jvr_geo

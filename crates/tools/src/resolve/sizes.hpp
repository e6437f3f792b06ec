#pragma once
// Byte counts worked out from rates and durations.

#include <cstdint>
#include <limits>

namespace jvr_tools::resolve {

// Truncated toward zero and held inside the unsigned 64-bit range; 0 for NaN and below.
inline std::uint64_t saturated_bytes(double value) {
  if (!(value > 0)) return 0;
  if (value >= 18446744073709551615.0) return std::numeric_limits<std::uint64_t>::max();
  return static_cast<std::uint64_t>(value);
}

}  // namespace jvr_tools::resolve

/*
 * Formats a byte count in steps of 1024 with about three significant digits: 1536 bytes give "1.50
 * KB".
 */
#include "jvr_engine/disk/human.hpp"

#include <array>
#include <cstdio>

namespace jvr_engine::disk {

std::string human(std::uint64_t bytes) {
  if (bytes < 1024) return std::to_string(bytes) + " bytes";
  static constexpr std::array<const char*, 5> kUnits = {"KB", "MB", "GB", "TB", "PB"};
  double value = static_cast<double>(bytes) / 1024.0;
  std::size_t unit = 0;
  // The unit bound keeps kUnits[unit] in range; beyond PB the number just grows, up to "16384 PB"
  // for the largest input.
  while (value >= 1024.0 && unit + 1 < kUnits.size()) {
    value /= 1024.0;
    ++unit;
  }
  // The decimals follow the value before rounding, so 1,048,575 bytes stay "1024 KB".
  const int decimals = value < 10.0 ? 2 : value < 100.0 ? 1 : 0;
  char buffer[64];
  std::snprintf(buffer, sizeof buffer, "%.*f %s", decimals, value, kUnits[unit]);
  return buffer;
}

}  // namespace jvr_engine::disk

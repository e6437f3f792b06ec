/*
 * Writes a number of seconds as clock text, with hours only when there are some: 75 gives 1:15 and
 * 3675 gives 1:01:15.
 */
#include <cmath>
#include <cstdio>

#include "jvr_tools/playlist.hpp"

namespace jvr_tools::playlist {

std::string clock(double seconds) {
  // Rounded before it is split, so 59.6 becomes 1:00 and not 0:60. The cap below comes before the
  // cast because converting a double too large for the integer is undefined.
  const double whole = std::isnan(seconds) || seconds < 0 ? 0 : std::round(seconds);
  const auto total =
      whole >= 1e15 ? std::uint64_t{999'999'999'999'999} : static_cast<std::uint64_t>(whole);
  const std::uint64_t hours = total / 3600;
  const std::uint64_t minutes = total / 60 % 60;
  const std::uint64_t secs = total % 60;
  char text[48];
  if (hours > 0) {
    std::snprintf(text, sizeof text, "%llu:%02llu:%02llu", static_cast<unsigned long long>(hours),
                  static_cast<unsigned long long>(minutes), static_cast<unsigned long long>(secs));
  } else {
    std::snprintf(text, sizeof text, "%llu:%02llu", static_cast<unsigned long long>(minutes),
                  static_cast<unsigned long long>(secs));
  }
  return text;
}

}  // namespace jvr_tools::playlist

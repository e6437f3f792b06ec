/*
 * Adjusts a glyph's coverage to the drawing mode, through a table for Smooth and unchanged
 * otherwise.
 */
#include "jvr_toolkit/text/rasterizer.hpp"

#include <algorithm>
#include <array>
#include <cmath>

namespace tk::text {
namespace {

std::array<std::uint8_t, 256> curve(double gamma) {
  std::array<std::uint8_t, 256> out{};
  for (int a = 0; a < 256; ++a)
    out[a] = static_cast<std::uint8_t>(
        std::clamp(std::lround(std::pow(a / 255.0, gamma) * 255.0), 0L, 255L));
  return out;
}

}  // namespace

std::uint8_t apply_mode(std::uint8_t coverage, Mode mode) {
  // Built on the first call; 0 and 255 stay as they are, while 128 becomes 74.
  static const auto smooth = curve(1.8);
  return mode == Mode::Smooth ? smooth[coverage] : coverage;
}

}  // namespace tk::text

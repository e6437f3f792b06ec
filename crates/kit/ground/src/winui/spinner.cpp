/*
 * Draws one frame of a busy spinner: a full ring under a 270-degree accent arc whose start angle
 * follows the clock, then asks for a repaint so that the motion goes on.
 */
#include "skerrydownloadmanager/winui/spinner.hpp"

#include <array>
#include <cmath>
#include <numbers>

#include "skerrydownloadmanager/winui/look.hpp"
#include "skerrydownloadmanager/winui/strokes.hpp"

namespace skerrydownloadmanager::winui {

void spinner(Painter& p, float cx, float cy, float radius) {
  constexpr int kSteps = 24;
  constexpr double kSweep = 1.5 * std::numbers::pi;
  // ring and polyline do not reflect, so the centre is mirrored here: with a mirror value of 400,
  // x 30 becomes 370.
  if (p.mirror) cx = *p.mirror - cx;
  const auto& pal = look().palette();
  const double start = 5.0 * p.ui.time();
  std::array<tk::Pos2, kSteps + 1> points;
  for (int i = 0; i <= kSteps; ++i) {
    const double angle = start + kSweep * double(i) / kSteps;
    points[std::size_t(i)] = {cx + radius * float(std::cos(angle)),
                              cy + radius * float(std::sin(angle))};
  }
  ring(p, {cx, cy}, radius, 2, pal[palette::Role::list_frame]);
  polyline(p, points, 2, pal[palette::Role::accent]);
  p.ui.request_repaint();
}

}  // namespace skerrydownloadmanager::winui

/*
 * Decides where the main window opens and how it is built. geometry picks the saved rectangle or a
 * default size, and describe turns that choice into a window builder plus a maximized flag.
 * Neither opens a window; the monitor test is passed in as a function.
 */
#include <algorithm>
#include <cstdint>

#include "skerrydownloadmanager/root/offscreen.hpp"
#include "skerrydownloadmanager/windowed/windowed.hpp"

namespace skerrydownloadmanager::windowed {
namespace {

// Where the saved window's caption would be grabbed.
constexpr int kProbeX = 40;
constexpr int kProbeY = 10;

}  // namespace

Geometry geometry(const std::optional<std::array<std::int32_t, 4>>& saved, bool forced_zoom,
                  bool offscreen, float scale, const std::function<bool(int, int)>& on_monitor) {
  if (saved && !forced_zoom && !offscreen) {
    const auto [x, y, width, height] = *saved;
    // Saturated, so that a far-off saved place cannot wrap onto a monitor.
    auto probe = [](std::int32_t at, int by) {
      // Widened to 64 bits before adding: 2147483640 + 40 gives 2147483647 instead of overflowing.
      // Only the upper end needs a limit, as both offsets are positive.
      return static_cast<int>(std::min<std::int64_t>(std::int64_t{at} + by, INT32_MAX));
    };
    // The size is tested first, so the monitor is not asked about a rectangle that is too small.
    if (width >= kMinimumSize.x && height >= kMinimumSize.y &&
        on_monitor(probe(x, kProbeX), probe(y, kProbeY)))
      return {tk::Pos2{static_cast<float>(x), static_cast<float>(y)},
              tk::Vec2{static_cast<float>(width), static_cast<float>(height)}};
  }
  // No position is given here, which leaves the placing open in describe.
  return {std::nullopt, tk::Vec2{kDefaultSize.x * scale, kDefaultSize.y * scale}};
}

Description describe(const Geometry& geometry, float scale, bool maximized_setting,
                     bool offscreen_mode, bool hidden) {
  Description d;
  tk::ViewportBuilder& b = d.builder;
  b = tk::window_builder();
  b.title = main_title();
  b.inner_size = geometry.inner_size;
  b.min_inner_size = tk::Vec2{kMinimumSize.x * scale, kMinimumSize.y * scale};
  // The flag travels beside the builder, not in it; offscreen windows ignore the setting.
  d.maximized = maximized_setting && !offscreen_mode;
  if (offscreen_mode) {
    // Test windows never take the focus or show in the taskbar.
    b.activate_on_show = false;
    b.taskbar = false;
    const Position at = offscreen_at();
    b.position = tk::Pos2{at.x, at.y};
  } else if (geometry.position) {
    b.position = geometry.position;
  }
  b.visible = !hidden;
  return d;
}

}  // namespace skerrydownloadmanager::windowed

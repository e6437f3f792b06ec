#include "window_state.hpp"

#include <algorithm>
#include <cmath>
#include <limits>

namespace skerrydownloadmanager::mainwindow {
std::int32_t saturate(double v) {
  if (std::isnan(v)) return 0;
  return static_cast<std::int32_t>(std::clamp(std::round(v),
                                              double(std::numeric_limits<std::int32_t>::min()),
                                              double(std::numeric_limits<std::int32_t>::max())));
}

bool mirror_tree_state(settings::Settings& settings, bool shown,
                       const std::array<bool, 4>& branches, const app::View& view) {
  if (settings.show_categories == shown && settings.branches == branches && settings.view &&
      *settings.view == view)
    return false;
  settings.show_categories = shown;
  settings.branches = branches;
  settings.view = view;
  return true;
}

bool mirror_geometry(settings::Settings& settings, std::optional<bool>& remembered,
                     const Geometry& g) {
  if (g.minimized) return false;
  bool changed = false;
  if (g.maximized) {
    remembered = g.maximized;
    if (settings.window_maximized != *g.maximized) {
      settings.window_maximized = *g.maximized;
      changed = true;
    }
  }
  if (remembered.value_or(false) || !g.outer || !g.inner) return changed;
  const double z = g.zoom;
  const std::array<std::int32_t, 4> window = {
      saturate(g.outer->min.x * z), saturate(g.outer->min.y * z), saturate(g.inner->width() * z),
      saturate(g.inner->height() * z)};
  if (settings.window != window) {
    settings.window = window;
    changed = true;
  }
  return changed;
}

}  // namespace skerrydownloadmanager::mainwindow

#pragma once
// The main window's state copied into the settings, each value only when it differs.

#include <array>
#include <optional>

#include "jvr_toolkit/geometry.hpp"
#include "skerrydownloadmanager/settings/settings.hpp"

namespace skerrydownloadmanager::mainwindow {

// Rounded to the nearest whole number within the signed 32-bit range; NaN gives 0.
std::int32_t saturate(double v);

// The pane switch, the branches and the view; true when the settings changed.
bool mirror_tree_state(settings::Settings& settings, bool shown,
                       const std::array<bool, 4>& branches, const app::View& view);

// What the toolkit reports of the main window, in points, and the zoom factor.
struct Geometry {
  bool minimized = false;
  std::optional<bool> maximized;  // none: not known this frame
  std::optional<tk::Rect> outer;
  std::optional<tk::Rect> inner;
  float zoom = 1;
};
// `remembered` keeps the last known maximized state; true when the settings changed.
bool mirror_geometry(settings::Settings& settings, std::optional<bool>& remembered,
                     const Geometry& g);

}  // namespace skerrydownloadmanager::mainwindow

#pragma once

#include "skerrydownloadmanager/winui/surface.hpp"

namespace skerrydownloadmanager::chrome {

// The screen rectangle of a logical one on the current (possibly mirrored) surface.
inline tk::Rect on_screen(tk::Rect r) {
  if (const auto s = winui::axis()) return {{*s - r.max.x, r.min.y}, {*s - r.min.x, r.max.y}};
  return r;
}

}  // namespace skerrydownloadmanager::chrome

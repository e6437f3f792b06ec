#pragma once
// Rectangles of the progress window's pages in screen coordinates: mirrored across the window
// in a right-to-left language.

#include <chrono>

#include "jvr_toolkit/ui.hpp"
#include "skerrydownloadmanager/winui/surface.hpp"

namespace skerrydownloadmanager::progress::place {

// A repaint asked for a wait comes this much after it, so that the wait has passed.
inline constexpr auto kRepaintSlack = std::chrono::milliseconds(15);

// From its corners.
inline tk::Rect span(float x0, float y0, float x1, float y1) {
  if (const auto s = winui::axis()) return {{*s - x1, y0}, {*s - x0, y1}};
  return {{x0, y0}, {x1, y1}};
}
// From its top-left corner and size.
inline tk::Rect sized(float x, float y, float w, float h) {
  return span(x, y, x + w, y + h);
}

}  // namespace skerrydownloadmanager::progress::place

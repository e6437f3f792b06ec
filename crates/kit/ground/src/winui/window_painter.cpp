/*
 * Builds a painter over the window's inner size, starting at the origin and carrying the current
 * mirror axis, or over a practically endless area when that size is unknown.
 */
#include "skerrydownloadmanager/winui/window_painter.hpp"

#include <limits>

#include "skerrydownloadmanager/winui/surface.hpp"

namespace skerrydownloadmanager::winui {

Painter window_painter(tk::Ui& ui) {
  // Without a native window nothing clips.
  constexpr float kFar = std::numeric_limits<float>::max() / 4;
  tk::Vec2 size{kFar, kFar};
  if (const auto& inner = ui.info().inner_rect) size = {inner->width(), inner->height()};
  return Painter{ui, ui.layer(), {{0, 0}, size}, axis()};
}

}  // namespace skerrydownloadmanager::winui

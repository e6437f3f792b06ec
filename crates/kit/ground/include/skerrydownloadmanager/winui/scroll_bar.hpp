#pragma once
// The program's own scroll bars: 17 points thick, an arrow button at each end, a track and a
// thumb. The caller owns the offset; the bar changes it in place.

#include "jvr_toolkit/ui.hpp"

namespace skerrydownloadmanager::scrollbar {

inline constexpr float kThickness = 17;

// Runs and paints the bar in `rect` (screen coordinates) under `id`; `offset` always leaves
// clamped to 0..max(total − view, 0). True when it moved.
bool bar(tk::Ui& ui, tk::Id id, tk::Rect rect, bool vertical, float total, float view, float step,
         float& offset);
// The square where a vertical and a horizontal bar meet, at logical (x, y).
void corner(tk::Ui& ui, float x, float y);

}  // namespace skerrydownloadmanager::scrollbar

#pragma once
// The faces of progress bars in the richer progress styles and the small meters of every
// style. Painters only: no input, no state. Screen coordinates.

#include "skerrydownloadmanager/winui/painter.hpp"

namespace skerrydownloadmanager::winui {

// Paints track, fill from `from` to `to` (fractions of the bar) and edge in the "blocks"
// and "gloss" styles and returns true; returns false, painting nothing, for "line" and "bar",
// whose callers paint their own plain bar. `mirrored` fills from the right edge.
bool era_bar(Painter& p, tk::Rect rect, float from, float to, palette::Colour colour,
             bool mirrored);
// A meter filled from its left edge to `fraction` (clamped to 0..1) of its inner width.
void meter_in(Painter& p, tk::Rect rect, float fraction, palette::Colour colour);

}  // namespace skerrydownloadmanager::winui

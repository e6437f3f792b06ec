#pragma once
// Where a small window or a box drawn over one (a tooltip, a hover text) goes so that none
// of it is cut: inside the window it is drawn in and inside the screen's work area.

#include <optional>

#include "jvr_toolkit/geometry.hpp"

namespace tk {

// The top-left corner for a box of `size` wanted at `wanted`, kept inside `bounds`: moved left
// when it would pass the right edge; when it would pass the bottom, moved to end at `flip_to`
// (above the pointer or icon it belongs to) when given, and never below the bottom edge;
// never before the left or top edge.
Pos2 place_inside(Pos2 wanted, Vec2 size, Rect bounds, std::optional<float> flip_to = {});

// The overlap of two rectangles; `a` when they do not meet.
Rect overlap_or_first(Rect a, Rect b);

}  // namespace tk

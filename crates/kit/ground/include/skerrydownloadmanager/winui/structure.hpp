#pragma once
// Small painters that structure a dialog: the group-box frame with a gap for its caption, the
// etched separator, the dot between items of a line and the tree expander. Logical
// positions, mirrored in a mirrored surface, except where a function says screen.

#include <optional>
#include <utility>

#include "jvr_toolkit/ui.hpp"
#include "skerrydownloadmanager/theme/palette.hpp"
#include "skerrydownloadmanager/winui/painter.hpp"

namespace skerrydownloadmanager::winui {

// A one-point frame round the screen rectangle; `gap` (first, last logical pixel columns)
// stays open on its top edge for the caption.
void group_box(Painter& p, tk::Rect rect, std::optional<std::pair<float, float>> gap);
// A two-point-high etched line `width` wide from x at row y.
void etched_h(Painter& p, float x, float y, float width);
// A dot of radius 1.5 in the 3 × 3 screen rectangle (x..x + 3, y − 4..y − 1), returned.
tk::Rect separator_dot(Painter& p, float x, float y, palette::Colour colour);
// The triangle of a tree node: pointing to the line's end when closed, down when open.
void tree_expander(Painter& p, float x, float y, bool open);

}  // namespace skerrydownloadmanager::winui

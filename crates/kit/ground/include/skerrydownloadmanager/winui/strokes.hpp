#pragma once
// The draw list's own anti-aliased shapes in theme colours: rounded faces, edges placed
// inside their outline, discs, rings, ticks and triangles. Screen coordinates; no mirroring.

#include <span>

#include "skerrydownloadmanager/winui/painter.hpp"

namespace skerrydownloadmanager::winui {

void fill_round(Painter& p, tk::Rect rect, float radius, palette::Colour c);
// A stroke `width` wide lying inside the rectangle's outline.
void edge_inside(Painter& p, tk::Rect rect, float radius, float width, palette::Colour c);
void disc(Painter& p, tk::Pos2 centre, float radius, palette::Colour c);
// A ring whose line is centred on the circle.
void ring(Painter& p, tk::Pos2 centre, float radius, float width, palette::Colour c);
void polyline(Painter& p, std::span<const tk::Pos2> points, float width, palette::Colour c);
void triangle(Painter& p, tk::Pos2 a, tk::Pos2 b, tk::Pos2 c, palette::Colour colour);

}  // namespace skerrydownloadmanager::winui

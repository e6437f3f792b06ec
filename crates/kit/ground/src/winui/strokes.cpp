/*
 * Wraps the ImGui draw list for rounded fills, outlines, circles, polylines and triangles. Each
 * function fetches the list from the painter, draws nothing when there is none, and sends its
 * colour through vertex_colour. Coordinates are used as given, so a caller on a mirrored surface
 * has to reflect them first.
 */
#include "skerrydownloadmanager/winui/strokes.hpp"

#include <imgui.h>

#include <algorithm>
#include <vector>

#include "skerrydownloadmanager/winui/surface.hpp"

namespace skerrydownloadmanager::winui {

namespace {

ImVec2 im(tk::Pos2 p) {
  return {p.x, p.y};
}

// Enough segments that a control-sized circle stays round.
constexpr int kCircleSegments = 32;

}  // namespace

void fill_round(Painter& p, tk::Rect rect, float radius, palette::Colour c) {
  ImDrawList* list = p.list();
  // The negated comparisons also turn away NaN sizes, which a test for <= 0 would let through.
  if (!list || !(rect.width() > 0) || !(rect.height() > 0)) return;
  list->AddRectFilled(im(rect.min), im(rect.max), vertex_colour(c), std::max(radius, 0.0f));
}

void edge_inside(Painter& p, tk::Rect rect, float radius, float width, palette::Colour c) {
  ImDrawList* list = p.list();
  if (!list || !(width > 0)) return;
  // The draw list already moves an anti-aliased outline half a point inwards.
  const float in = width / 2 - 0.5f;
  // For width 2 the offset is 0.5; with ImGui's own half point the centre line runs 1 inside the
  // rectangle, so the stroke ends at its edge. The radius is that of the centre line, hence
  // smaller by half the width.
  list->AddRect({rect.min.x + in, rect.min.y + in}, {rect.max.x - in, rect.max.y - in},
                vertex_colour(c), std::max(radius - width / 2, 0.0f), 0, width);
}

void disc(Painter& p, tk::Pos2 centre, float radius, palette::Colour c) {
  ImDrawList* list = p.list();
  if (!list || !(radius > 0)) return;
  list->AddCircleFilled(im(centre), radius, vertex_colour(c), kCircleSegments);
}

void ring(Painter& p, tk::Pos2 centre, float radius, float width, palette::Colour c) {
  ImDrawList* list = p.list();
  if (!list || !(radius > 0) || !(width > 0)) return;
  list->AddCircle(im(centre), radius, vertex_colour(c), kCircleSegments, width);
}

void polyline(Painter& p, std::span<const tk::Pos2> points, float width, palette::Colour c) {
  ImDrawList* list = p.list();
  if (!list || points.size() < 2) return;
  // ImGui reads one contiguous array of its own point type, so the points are converted first.
  std::vector<ImVec2> at;
  at.reserve(points.size());
  for (tk::Pos2 q : points)
    at.push_back(im(q));
  list->AddPolyline(at.data(), static_cast<int>(at.size()), vertex_colour(c), 0, width);
}

void triangle(Painter& p, tk::Pos2 a, tk::Pos2 b, tk::Pos2 c, palette::Colour colour) {
  ImDrawList* list = p.list();
  if (!list) return;
  list->AddTriangleFilled(im(a), im(b), im(c), vertex_colour(colour));
}

}  // namespace skerrydownloadmanager::winui

#pragma once

#include <algorithm>
#include <cmath>

namespace tk {

// Positions and sizes in points; pixels per point come from the viewport.
struct Vec2 {
  float x = 0;
  float y = 0;
  bool operator==(const Vec2&) const = default;
  Vec2 operator+(Vec2 o) const { return {x + o.x, y + o.y}; }
  Vec2 operator-(Vec2 o) const { return {x - o.x, y - o.y}; }
  float length() const { return std::hypot(x, y); }
};

using Pos2 = Vec2;

struct Rect {
  Pos2 min;
  Pos2 max;
  bool operator==(const Rect&) const = default;

  static Rect from_size(Pos2 at, Vec2 size) { return {at, at + size}; }
  float width() const { return max.x - min.x; }
  float height() const { return max.y - min.y; }
  Pos2 center() const { return {(min.x + max.x) / 2, (min.y + max.y) / 2}; }
  // Half-open, so two areas that touch never both hold a point.
  bool contains(Pos2 p) const { return p.x >= min.x && p.x < max.x && p.y >= min.y && p.y < max.y; }
};

}  // namespace tk

#include "jvr_toolkit/place.hpp"

#include <algorithm>

namespace tk {

Pos2 place_inside(Pos2 wanted, Vec2 size, Rect bounds, std::optional<float> flip_to) {
  Pos2 at = wanted;
  if (at.x + size.x > bounds.max.x) at.x = bounds.max.x - size.x;
  if (at.y + size.y > bounds.max.y)
    at.y = std::min(flip_to.value_or(bounds.max.y), bounds.max.y) - size.y;
  return {std::max(at.x, bounds.min.x), std::max(at.y, bounds.min.y)};
}

Rect overlap_or_first(Rect a, Rect b) {
  const Rect both{{std::max(a.min.x, b.min.x), std::max(a.min.y, b.min.y)},
                  {std::min(a.max.x, b.max.x), std::min(a.max.y, b.max.y)}};
  return both.width() > 0 && both.height() > 0 ? both : a;
}

}  // namespace tk

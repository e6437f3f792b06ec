/*
 * Works out where a scroll bar's thumb starts and how long it is, from the bar length, content
 * total, visible view and scroll offset.
 */
#include "skerrydownloadmanager/winui/scroll_geometry.hpp"

#include <algorithm>
#include <cmath>

namespace skerrydownloadmanager::scrollbar {

Thumb thumb(float length, float total, float view, float offset) {
  Thumb t;
  t.track = std::max(length - 2 * kArrow, 0.0f);
  t.length = t.track;
  // With a total of zero the thumb keeps filling the whole track.
  if (total > 0)
    t.length =
        std::clamp(std::round(view * t.track / total), std::min(t.track, kLeastThumb), t.track);
  t.max_offset = std::max(total - view, 0.0f);
  t.start = kArrow;
  if (t.max_offset > 0)
    t.start +=
        std::round((t.track - t.length) * std::clamp(offset, 0.0f, t.max_offset) / t.max_offset);
  return t;
}

}  // namespace skerrydownloadmanager::scrollbar

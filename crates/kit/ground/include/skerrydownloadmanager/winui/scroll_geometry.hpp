#pragma once
// Where a scroll bar's thumb lies along the bar: arrows 17 points long at both ends.

namespace skerrydownloadmanager::scrollbar {

inline constexpr float kArrow = 17;
inline constexpr float kLeastThumb = 8;

struct Thumb {
  float track = 0;   // g
  float length = 0;  // l
  float start = 0;   // K, from the bar's start
  float max_offset = 0;
  float last() const { return start + length - 1; }
};

// A bar `length` points long over content `total` long of which `view` is shown.
Thumb thumb(float length, float total, float view, float offset);

}  // namespace skerrydownloadmanager::scrollbar

#pragma once
// Placing rows of push buttons and fitting tab widths: plain arithmetic on logical points,
// apart from the fonts that measure the labels.

#include <span>
#include <utility>
#include <vector>

namespace skerrydownloadmanager::winui {

// The least width a button gets for its label, and the width below which a designed row
// never shrinks a button designed at least that wide.
inline constexpr float kLeastButton = 73;

// One button of a designed row: its designed x and width and the width its label needs.
struct RowEntry {
  float x = 0;
  float w = 0;
  float need = 0;
};

struct Placed {
  float x = 0;
  float width = 0;
  bool operator==(const Placed&) const = default;
};

// A designed row that keeps its right end: buttons grow for their labels up to
// `largest_width`, then give width back rather than start left of `left_bound`. A NaN
// `largest_gap` keeps the designed gaps.
std::vector<Placed> place_row(std::span<const RowEntry> entries, float largest_gap,
                              float left_bound, float largest_width);
// The mirror image, for rows that keep their left start and grow towards `right_bound`.
std::vector<Placed> place_row_from_left(std::span<const RowEntry> entries, float largest_gap,
                                        float right_bound, float largest_width);

// Buttons of these widths ending at `right`, one gap apart, in the order given.
std::vector<Placed> row_to_right(std::span<const float> widths, float right, float gap);
// Buttons from x = 11, one gap apart; the second value is the end of the last plus the gap.
std::pair<std::vector<Placed>, float> row_from_left(std::span<const float> widths, float gap);

// The largest whole cap c with the sum of min(width, c) within `total`; +infinity when the
// widths fit as they are.
float width_cap(std::span<const float> widths, float total);

}  // namespace skerrydownloadmanager::winui

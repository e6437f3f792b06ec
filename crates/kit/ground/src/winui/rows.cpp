/*
 * Lays out rows of entries as positions and widths. place_row fits designed entries to their
 * needs: it widens them, shrinks them while the row is too wide, then places them from the right
 * and corrects from the left. place_row_from_left gets the opposite anchoring by mirroring the row
 * and calling place_row. row_to_right and row_from_left just line up given widths, and width_cap
 * finds a common limit that makes widths fit a total.
 */
#include "skerrydownloadmanager/winui/rows.hpp"

#include <algorithm>
#include <cmath>
#include <limits>
#include <numeric>

namespace skerrydownloadmanager::winui {

namespace {

constexpr float kInf = std::numeric_limits<float>::infinity();

// The point to take next while the row is too wide, or none.
std::ptrdiff_t next_to_shrink(std::span<const float> width, std::span<const float> soft,
                              std::span<const float> hard) {
  // The first pass takes the entry furthest above its soft width, the later one on a tie. Only
  // when none has a whole unit to give does the second pass take the widest entry still above its
  // hard width.
  std::ptrdiff_t best = -1;
  float most = 0;
  for (std::size_t i = 0; i < width.size(); ++i) {
    const float above = width[i] - soft[i];
    if (above >= 1 && above >= most) most = above, best = static_cast<std::ptrdiff_t>(i);
  }
  if (best >= 0) return best;
  float widest = -kInf;
  for (std::size_t i = 0; i < width.size(); ++i) {
    if (width[i] - hard[i] >= 1 && width[i] >= widest)
      widest = width[i], best = static_cast<std::ptrdiff_t>(i);
  }
  return best;
}

}  // namespace

std::vector<Placed> place_row(std::span<const RowEntry> e, float largest_gap, float left_bound,
                              float largest_width) {
  const std::size_t k = e.size();
  if (k == 0) return {};
  std::vector<float> gap(k, 0);
  for (std::size_t i = 0; i + 1 < k; ++i) {
    const float designed = e[i + 1].x - (e[i].x + e[i].w);
    // A NaN largest_gap means the designed gaps are kept.
    gap[i] = std::isnan(largest_gap) ? designed : std::min(designed, largest_gap);
  }
  std::vector<float> width(k), soft(k), hard(k);
  for (std::size_t i = 0; i < k; ++i) {
    // Entries never start narrower than designed: need 90, w 75 and a largest_width of 80 give 80.
    width[i] = std::clamp(e[i].need, e[i].w, std::max(e[i].w, largest_width));
    // The two limits differ only when need exceeds w: such an entry may shrink below its need,
    // back to w, but only as a last resort.
    hard[i] = std::min(e[i].w, std::max(e[i].need, kLeastButton));
    soft[i] = std::max(e[i].need, hard[i]);
  }
  const float right_end = e[k - 1].x + e[k - 1].w;
  const float room = right_end - left_bound - std::accumulate(gap.begin(), gap.end(), 0.0f);
  const float over = std::accumulate(width.begin(), width.end(), 0.0f) - room;
  // Takes one unit per step, so an excess of 2.3 takes three steps, and stops early once no entry
  // can give more.
  for (float steps = over > 0 ? std::ceil(over) : 0; steps > 0; --steps) {
    const std::ptrdiff_t i = next_to_shrink(width, soft, hard);
    if (i < 0) break;
    width[static_cast<std::size_t>(i)] -= 1;
  }
  std::vector<Placed> out(k);
  float end = kInf;
  // From the right, an entry keeps its designed right edge unless its right neighbour has pushed
  // it further left.
  for (std::size_t j = k; j-- > 0;) {
    end = std::min(e[j].x + e[j].w, end);
    out[j] = {end - width[j], width[j]};
    if (j > 0) end = out[j].x - gap[j - 1];
  }
  float bound = left_bound;
  // The left bound has the last word: a row that still does not fit runs past its right end
  // instead.
  for (std::size_t i = 0; i < k; ++i) {
    out[i].x = std::max(out[i].x, bound);
    bound = out[i].x + out[i].width + gap[i];
  }
  return out;
}

// Negating x swaps left and right: an entry at 10 with width 20 becomes one at -30. Reversing the
// order keeps positions ascending, as place_row expects.
std::vector<Placed> place_row_from_left(std::span<const RowEntry> entries, float largest_gap,
                                        float right_bound, float largest_width) {
  std::vector<RowEntry> mirrored;
  mirrored.reserve(entries.size());
  for (auto it = entries.rbegin(); it != entries.rend(); ++it)
    mirrored.push_back({-(it->x + it->w), it->w, it->need});
  std::vector<Placed> placed = place_row(mirrored, largest_gap, -right_bound, largest_width);
  std::vector<Placed> out;
  out.reserve(placed.size());
  for (auto it = placed.rbegin(); it != placed.rend(); ++it)
    out.push_back({-(it->x + it->width), it->width});
  return out;
}

std::vector<Placed> row_to_right(std::span<const float> widths, float right, float gap) {
  std::vector<Placed> out(widths.size());
  float end = right;
  for (std::size_t j = widths.size(); j-- > 0;) {
    out[j] = {end - widths[j], widths[j]};
    end = out[j].x - gap;
  }
  return out;
}

// The second value is where a further entry would start, trailing gap included: widths 50 and 60
// with a gap of 6 land at 11 and 67, and 133 is returned.
std::pair<std::vector<Placed>, float> row_from_left(std::span<const float> widths, float gap) {
  std::vector<Placed> out;
  out.reserve(widths.size());
  float x = 11;
  for (float w : widths) {
    out.push_back({x, w});
    x += w + gap;
  }
  return {std::move(out), x};
}

// Narrow widths stay whole and the wide ones share the rest: for 50, 80 and 100 in a total of 200,
// the cap is (200 - 50) / 2 = 75. Infinity means that no cap is needed.
float width_cap(std::span<const float> widths, float total) {
  std::vector<float> sorted(widths.begin(), widths.end());
  std::ranges::sort(sorted);
  float passed = 0;
  for (std::size_t i = 0; i < sorted.size(); ++i) {
    const float left = static_cast<float>(sorted.size() - i);
    if (total < sorted[i] * left + passed) return std::floor((total - passed) / left);
    passed += sorted[i];
  }
  return kInf;
}

}  // namespace skerrydownloadmanager::winui

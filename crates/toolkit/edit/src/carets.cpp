/*
 * Turns one line of text into caret positions and highlight pieces that stay right when
 * right-to-left runs are reordered on the screen. The constructor picks one of two modes: a line
 * whose characters all have level 0 stays plain and is measured as prefixes on demand, while any
 * other is cut once into clusters with fixed screen edges. x() maps an index to a position from
 * these, and nearest() and beside() search by comparing x() of the grapheme boundaries. Nothing is
 * updated after construction, so changed text needs a new object.
 */
#include "jvr_toolkit/edit/carets.hpp"

#include <unicode/ubidi.h>
#include <unicode/utf16.h>

#include <algorithm>
#include <cmath>
#include <string>

#include "jvr_toolkit/edit/text.hpp"

namespace tk::edit {

namespace {

// One visual run in characters: [from, to), right to left or not.
struct Run {
  std::size_t from = 0, to = 0;
  bool rtl = false;
};

// Both lists are empty for an empty line; otherwise the runs together cover each character once.
struct Bidi {
  std::vector<std::uint8_t> levels;  // per character
  std::vector<Run> runs;             // visual order, left to right
};

// ICU counts UTF-16 units while the callers count characters, so char_of translates its answers
// back. For "a", an emoji outside the basic plane and "b" it holds 0, 1, 1, 2 and the closing 3.
Bidi bidi_of(std::string_view line) {
  Bidi out;
  const std::size_t n = char_count(line);
  std::u16string u16;
  std::vector<std::size_t> char_of;  // UTF-16 unit -> character
  const auto* b = reinterpret_cast<const std::uint8_t*>(line.data());
  const auto size = static_cast<int32_t>(line.size());
  for (int32_t i = 0; i < size;) {
    UChar32 c = 0;
    U8_NEXT(b, i, size, c);
    // An ill-formed sequence becomes the replacement character, so it still takes a place in the
    // levels and the map.
    if (c < 0) c = 0xFFFD;
    UChar units[2];
    int32_t k = 0;
    U16_APPEND_UNSAFE(units, k, c);
    for (int32_t j = 0; j < k; ++j) {
      char_of.push_back(out.levels.size());
      u16.push_back(static_cast<char16_t>(units[j]));
    }
    out.levels.push_back(0);
  }
  // The extra entry lets a run that ends with the line look up char_of[start + length].
  char_of.push_back(n);
  UErrorCode err = U_ZERO_ERROR;
  UBiDi* bidi = ubidi_openSized(static_cast<int32_t>(u16.size()), 0, &err);
  if (n > 0)
    ubidi_setPara(bidi, reinterpret_cast<const UChar*>(u16.data()),
                  static_cast<int32_t>(u16.size()), 0, nullptr, &err);
  // ICU functions do nothing once err holds a failure, so the steps need no handling of their own
  // and one check at the end decides on the fallback.
  const int32_t runs = U_SUCCESS(err) && n > 0 ? ubidi_countRuns(bidi, &err) : 0;
  for (int32_t r = 0; r < runs && U_SUCCESS(err); ++r) {
    int32_t start = 0, length = 0;
    const bool rtl = ubidi_getVisualRun(bidi, r, &start, &length) == UBIDI_RTL;
    out.runs.push_back({char_of[start], char_of[start + length], rtl});
  }
  if (U_SUCCESS(err) && n > 0) {
    const UBiDiLevel* levels = ubidi_getLevels(bidi, &err);
    for (std::size_t u = 0; U_SUCCESS(err) && u < u16.size(); ++u)
      out.levels[char_of[u]] = levels[u];
  }
  ubidi_close(bidi);
  if (U_FAILURE(err) || out.runs.empty()) {
    // Without ICU's answer the line is one left-to-right run.
    std::ranges::fill(out.levels, 0);
    out.runs = n ? std::vector<Run>{{0, n, false}} : std::vector<Run>{};
  }
  return out;
}

}  // namespace

// The line and the measure function are copied, so the view passed in may go away afterwards;
// whatever the function itself refers to must outlive this object.
LineCarets::LineCarets(std::string_view line, const std::function<float(std::string_view)>& measure)
    : line_(line), measure_(measure), count_(char_count(line)) {
  // ASCII holds no right-to-left character: such a line (a magnet link of a thousand trackers
  // among them) is measured as it is, without the bidirectional pass over it each frame.
  if (std::ranges::all_of(line, [](char c) { return static_cast<unsigned char>(c) < 0x80; }))
    return;
  const Bidi bidi = bidi_of(line);
  plain_ = std::ranges::all_of(bidi.levels, [](std::uint8_t l) { return l == 0; });
  if (plain_) return;
  const std::vector<std::size_t> stops = grapheme_stops(line, 0, count_);
  float pen = 0;
  for (const Run& run : bidi.runs) {
    const float run_width = measure(chars(line, run.from, run.to));
    for (std::size_t k = 0; k + 1 < stops.size(); ++k) {
      const std::size_t a = stops[k], b = stops[k + 1];
      // A cluster belongs to the run that holds its first character. If it reaches past the run,
      // the min below cuts the measured text at the run's end.
      if (a < run.from || a >= run.to) continue;
      // Widths of the run's own text before the cluster and through it.
      const float before = measure(chars(line, run.from, a));
      const float through = measure(chars(line, run.from, std::min(b, run.to)));
      Cluster c{.from = a, .to = b, .level = bidi.levels[a]};
      if (run.rtl) {
        // Right-to-left text grows from the run's right edge. With pen 50 and a run 30 wide, a
        // first cluster of width 10 lies from 70 to 80 and the next one from 60 to 70.
        c.left = pen + run_width - through;
        c.right = pen + run_width - before;
      } else {
        c.left = pen + before;
        c.right = pen + through;
      }
      clusters_.push_back(c);
    }
    pen += run_width;
  }
  width_ = pen;
  // Clusters were added in screen order; stops() relies on logical order to return ascending
  // boundaries.
  std::ranges::sort(clusters_, {}, &Cluster::from);
}

const LineCarets::Cluster* LineCarets::holding(std::size_t index) const {
  for (const Cluster& c : clusters_)
    if (index >= c.from && index < c.to) return &c;
  return nullptr;
}

float LineCarets::width() const {
  return plain_ ? measure_(line_) : width_;
}

// Take "ab" and two Hebrew letters, each 10 wide. At index 2 the "b" has the lower level, so its
// right edge gives 20, not the 40 where the first Hebrew letter starts. At index 3 the levels are
// equal and the second letter's leading edge gives 30.
float LineCarets::x(std::size_t index) const {
  if (plain_) return index == 0 ? 0 : measure_(chars(line_, 0, index));
  if (index == 0 || clusters_.empty()) return 0;
  if (index >= count_) return width_;
  const Cluster* after = holding(index);
  const Cluster* before = holding(index - 1);
  if (!after || !before) return 0;
  if (after->from != index) return after->leading();  // inside a cluster: its start
  return before->level < after->level ? before->trailing() : after->leading();
}

std::vector<std::size_t> LineCarets::stops() const {
  if (plain_) return grapheme_stops(line_, 0, count_);
  std::vector<std::size_t> out{0};
  for (const Cluster& c : clusters_)
    out.push_back(c.to);
  return out;
}

std::size_t LineCarets::nearest(float at) const {
  std::size_t best = 0;
  float best_d = std::fabs(at);
  for (const std::size_t i : stops()) {
    const float d = std::fabs(at - x(i));
    // On a tie the lower index wins, since only a smaller distance replaces the best.
    if (d < best_d) best = i, best_d = d;
  }
  return best;
}

std::optional<std::size_t> LineCarets::beside(std::size_t index, bool right) const {
  if (plain_) {
    if (right ? index >= count_ : index == 0) return std::nullopt;
    return right ? next_grapheme(line_, index) : prev_grapheme(line_, index);
  }
  const float from = x(index);
  std::optional<std::size_t> best;
  float best_x = 0;
  auto consider = [&](std::size_t i) {
    const float to = x(i);
    // Boundaries at the same position as the current one are passed over, so each step visibly
    // moves the caret.
    if (i == index || (right ? to <= from : to >= from)) return;
    const bool closer = right ? to < best_x : to > best_x;
    if (!best || closer) best = i, best_x = to;
  };
  for (const std::size_t i : stops())
    consider(i);
  return best;
}

std::vector<std::pair<float, float>> LineCarets::spans(std::size_t lo, std::size_t hi) const {
  if (plain_)
    return lo < hi ? std::vector<std::pair<float, float>>{{x(lo), x(hi)}}
                   : std::vector<std::pair<float, float>>{};
  std::vector<std::pair<float, float>> out;
  // A cluster only partly inside the range is left out. In the line of "ab" and two Hebrew
  // letters, 1 to 3 covers "b" at 10 to 20 and the first Hebrew letter at 30 to 40, which gives
  // two pieces.
  for (const Cluster& c : clusters_)
    if (c.from >= lo && c.to <= hi) out.emplace_back(c.left, c.right);
  std::ranges::sort(out);
  // Neighbours on the screen become one piece.
  std::vector<std::pair<float, float>> merged;
  for (const auto& s : out) {
    // The small tolerance joins neighbours whose edges differ only by rounding in the measured
    // widths.
    if (!merged.empty() && s.first <= merged.back().second + 0.01f)
      merged.back().second = std::max(merged.back().second, s.second);
    else
      merged.push_back(s);
  }
  return merged;
}

}  // namespace tk::edit

/*
 * Reads, filters, steps and draws whole-number boxes whose value lives in the caller's string,
 * with no separate number kept beside it. Each frame number_text lets the editor change that
 * string, strips it to digits, applies the arrow and page keys and, once focus leaves, rewrites it
 * inside min..max. number_field puts a frame around this, and spin_box adds two arrow buttons
 * whose step goes through stepped. During typing the string may be empty or out of range, which
 * the error frame shows. Min must not exceed max, since std::clamp requires that.
 */
#include "skerrydownloadmanager/winui/number.hpp"

#include <imgui.h>

#include <algorithm>
#include <cmath>

#include "jvr_toolkit/edit/state.hpp"
#include "jvr_toolkit/edit/text.hpp"
#include "skerrydownloadmanager/i18n/i18n.hpp"
#include "skerrydownloadmanager/winui/access.hpp"
#include "skerrydownloadmanager/winui/edit.hpp"
#include "skerrydownloadmanager/winui/focus.hpp"
#include "skerrydownloadmanager/winui/keys.hpp"
#include "skerrydownloadmanager/winui/look.hpp"
#include "skerrydownloadmanager/winui/surface.hpp"
#include "skerrydownloadmanager/winui/wheel.hpp"

namespace skerrydownloadmanager::winui {

namespace {

constexpr UWide kMax64 = std::numeric_limits<std::uint64_t>::max();

std::optional<UWide> digits_value(std::string_view d) {
  if (d.empty()) return std::nullopt;
  UWide v = 0;
  for (char c : d) {
    if (c < '0' || c > '9') return std::nullopt;
    // v is at most kMax64 before this line, so v * 10 + 9 still fits UWide. "18446744073709551615"
    // passes, and the same number ending in 6 is refused.
    v = v * 10 + static_cast<unsigned>(c - '0');
    if (v > kMax64) return std::nullopt;  // stops before 128 bits could overflow
  }
  return v;
}

std::string decimal(std::uint64_t v) {
  return std::to_string(v);
}

bool no_number_or_outside(std::string_view text, std::uint64_t min, std::uint64_t max) {
  const auto v = parse_number(text);
  return !v || *v < min || *v > max;
}

}  // namespace

// A single leading '+' is dropped, so "+5" gives 5, while "", "+", "-5" and " 5" give nothing.
std::optional<std::uint64_t> parse_number(std::string_view text) {
  if (!text.empty() && text.front() == '+') text.remove_prefix(1);
  const auto v = digits_value(text);
  if (!v) return std::nullopt;
  return static_cast<std::uint64_t>(*v);
}

std::optional<Wide> parse_signed_number(std::string_view text) {
  bool negative = false;
  if (!text.empty() && (text.front() == '+' || text.front() == '-')) {
    negative = text.front() == '-';
    text.remove_prefix(1);
  }
  const auto v = digits_value(text);
  if (!v) return std::nullopt;
  // The magnitude is below 2^64, so it fits the wider signed type and can be negated without
  // overflow.
  const auto s = static_cast<Wide>(*v);
  return negative ? -s : s;
}

// Unreadable text, a number too large for 64 bits included, becomes min; a readable one goes to
// the nearer limit. With 1..100, "" gives 1 and "250" gives 100.
std::uint64_t number_in(std::string_view text, std::uint64_t min, std::uint64_t max) {
  return std::clamp(parse_number(text).value_or(min), min, max);
}

// Text that can't be read counts as min before the step. The two readings differ for "-5" with min
// 0 and step 1: signed gives -4, clamped to "0", while unsigned starts from min and gives "1".
std::string stepped(std::string_view text, std::int64_t step, std::uint64_t min, std::uint64_t max,
                    bool signed_read) {
  Wide v = static_cast<Wide>(min);
  if (signed_read) {
    if (auto s = parse_signed_number(text)) v = *s;
  } else if (auto u = parse_number(text)) {
    v = static_cast<Wide>(*u);
  }
  // The sum is made in Wide so that going below 0 or past the 64-bit maximum is clamped instead of
  // wrapping round: "3" with step -10 and min 0 gives "0".
  const Wide next = std::clamp<Wide>(v + step, static_cast<Wide>(min), static_cast<Wide>(max));
  return decimal(static_cast<std::uint64_t>(next));
}

std::string digits_only(std::string_view text, std::uint64_t max) {
  std::string out;
  for (char c : text)
    if (c >= '0' && c <= '9') out += c;
  // The cut is by length, not by value: with max 255, "12a345" becomes "123", but "999" stays as
  // typed.
  const std::size_t most = decimal(max).size();
  if (out.size() > most) out.resize(most);
  return out;
}

tk::Response number_text(tk::Ui& ui, tk::Rect rect, std::string& text, std::uint64_t min,
                         std::uint64_t max, bool enabled) {
  tk::Response r = field_text(ui, rect, text, enabled);
  const std::string kept = digits_only(text, max);
  if (kept != text) {
    // The caret keeps its place among the digits that stay.
    if (auto state = tk::edit::load(ui.context(), r.id); state && state->range) {
      // A position becomes the count of digits before it, capped at the kept length. In "1a2" a
      // caret after the 'a' has index 2 and lands at 1, between the two digits.
      auto place = [&](std::size_t index) {
        const std::size_t bytes = tk::edit::byte_of(text, index);
        return std::min(digits_only(std::string_view(text).substr(0, bytes), UINT64_MAX).size(),
                        kept.size());
      };
      // Both ends are worked out from the unfiltered text, so this has to come before text is
      // overwritten.
      state->range =
          CharRange{place(state->range->caret), place(state->range->anchor), std::nullopt};
      tk::edit::store(ui.context(), r.id, std::move(*state));
    }
    text = kept;
    // The editor ran on the unfiltered string, so the node gets the kept digits to agree with the
    // box.
    ui.access().node(r.id).value = text;
  }
  if (r.has_focus) {
    keep_keys(ui, r, false, true, false);
    std::int64_t step = 0;
    if (take_key(ui, tk::Key::ArrowUp))
      step = 1;
    else if (take_key(ui, tk::Key::ArrowDown))
      step = -1;
    else if (take_key(ui, tk::Key::PageUp))
      step = 10;
    else if (take_key(ui, tk::Key::PageDown))
      step = -10;
    // The filter has left digits only, so the unsigned reading is enough here. An empty box steps
    // from min.
    if (step != 0) text = stepped(text, step, min, max, false);
  }
  // An emptied box stays empty, so that the owner's reading gives its default rather than min.
  if (r.lost_focus && !text.empty()) text = decimal(number_in(text, min, max));
  return r;
}

tk::Response number_field(tk::Ui& ui, tk::Rect rect, std::string& text, std::uint64_t min,
                          std::uint64_t max, bool enabled) {
  Painter p = window_painter(ui);
  field_frame(p, rect, enabled ? kFieldEnabled : kFieldDisabled);
  tk::Response r = number_text(ui, rect, text, min, max, enabled);
  // Checked during typing too, and an empty box counts as having no number.
  if (enabled && no_number_or_outside(text, min, max)) error_frame(p, rect);
  if (r.has_focus) focus_bottom(p, rect);
  return r;
}

tk::Response spin_box(tk::Ui& ui, tk::Rect rect, std::string& text, std::uint64_t min,
                      std::uint64_t max, bool enabled, std::string_view name) {
  Painter p = window_painter(ui);
  field_frame(p, rect, enabled ? kFieldEnabled : kFieldDisabled);
  const bool mirrored = axis().has_value();
  // The arrows get 19 units at the right edge, or at the left edge in a mirrored window; the text
  // must stay out of them.
  const tk::Rect box = mirrored ? tk::Rect{{rect.min.x + 19, rect.min.y}, rect.max}
                                : tk::Rect{rect.min, {rect.max.x - 19, rect.max.y}};
  tk::Response r = number_text(ui, box, text, min, max, enabled);
  const tk::Rect column =
      mirrored ? tk::Rect{{rect.min.x + 1, rect.min.y + 1}, {rect.min.x + 19, rect.max.y - 1}}
               : tk::Rect{{rect.max.x - 19, rect.min.y + 1}, {rect.max.x - 1, rect.max.y - 1}};
  const int step = spin_arrows(ui, column, enabled, name);
  if (r.has_focus) focus_bottom(p, rect);
  // The step acts on text that number_text has already filtered, and the error check comes after
  // it so that the frame judges the new number.
  if (step != 0) text = stepped(text, step, min, max, true);
  if (enabled && no_number_or_outside(text, min, max)) error_frame(p, rect);
  return r;
}

// Returns 1, -1 or 0 for this frame. The ids come from the viewport, the name and the index, so
// two spin boxes in one viewport need different names.
int spin_arrows(tk::Ui& ui, tk::Rect column, bool enabled, std::string_view name) {
  const Look l = look();
  const auto& pal = l.palette();
  // Rounding down keeps the split on a whole unit, and the lower button takes the rest: a height
  // of 21 gives 10 and 11.
  const float half = std::floor(column.height() / 2);
  const float radius =
      std::clamp(std::round(l.theme->sizes[palette::Size::radius_part]), 0.f, 255.f);
  int result = 0;
  for (int index = 0; index < 2; ++index) {
    const bool upper = index == 0;
    const tk::Rect part = upper ? tk::Rect{column.min, {column.max.x, column.min.y + half}}
                                : tk::Rect{{column.min.x, column.min.y + half}, column.max};
    const tk::Id id = tk::Id::with(ui.viewport_id(), name, index);
    const tk::Response r =
        ui.interact(part, id, enabled ? tk::Sense::clicks_only() : tk::Sense::hover());
    pass_focus_on(ui, id, enabled);
    expose(ui, r, tk::Role::button, i18n::t(upper ? "Increase" : "Decrease"), enabled);
    ImDrawList* list = ui.painter(ui.layer());
    if (enabled && list && (r.pointer_down || r.hovered)) {
      const palette::Colour fill =
          pal[r.pointer_down ? palette::Role::subtle_pressed : palette::Role::subtle_hot];
      list->AddRectFilled({part.min.x + 1, part.min.y + 1}, {part.max.x - 1, part.max.y - 1},
                          vertex_colour(fill), radius);
    }
    if (list) {
      const ImU32 ink =
          vertex_colour(pal[enabled ? palette::Role::text : palette::Role::chevron_disabled]);
      const float cx = (part.min.x + part.max.x) / 2, cy = (part.min.y + part.max.y) / 2;
      // y grows downwards, so a positive d puts the base below the centre and the tip above it.
      const float d = upper ? 1.5f : -1.5f;
      list->AddTriangleFilled({cx - 3, cy + d}, {cx + 3, cy + d}, {cx, cy - d}, ink);
    }
    // A press and its release within one frame were never seen held: the click acts once.
    const bool was_held = ui.memory().contains(tk::Memory::control_key(r.id, keys::kRepeatAt));
    if (enabled && (auto_repeat(ui, r.id, r) || (r.clicked && !was_held))) result = upper ? 1 : -1;
  }
  return result;
}

}  // namespace skerrydownloadmanager::winui

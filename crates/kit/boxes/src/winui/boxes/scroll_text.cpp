/*
 * Shows a long wrapped text that scrolls by wheel, keys and bar. The offset is counted in lines,
 * not pixels, and lives in the UI memory under the caller's id, where scroll_text_offset reads it.
 * Each frame scroll_text gets the wrapped lines from a cache, moves and clamps the offset, draws
 * the lines in view and then lets the bar change the offset. The rect comes in unmirrored
 * coordinates, and span turns it for hit areas, clipping and the bar.
 */
#include <imgui.h>

#include <algorithm>
#include <cmath>
#include <span>
#include <string>
#include <vector>

#include "skerrydownloadmanager/winui/edit_menu.hpp"
#include "skerrydownloadmanager/winui/fields.hpp"
#include "skerrydownloadmanager/winui/keys.hpp"
#include "skerrydownloadmanager/winui/scroll_bar.hpp"
#include "skerrydownloadmanager/winui/surface.hpp"
#include "skerrydownloadmanager/winui/wheel.hpp"
#include "skerrydownloadmanager/winui/wrap.hpp"

namespace skerrydownloadmanager::winui {

namespace {

// A key pressed at least once this frame, left in the input.
bool pressed(tk::Ui& ui, tk::Key key) {
  for (const tk::Event& e : ui.events())
    if (const auto* k = std::get_if<tk::ev::Key>(&e); k && k->pressed && k->key == key) return true;
  return false;
}

// A long text is wrapped once for its width, not every frame: a crash report's wrapping took
// longer than a frame may.
struct Wrapped {
  std::string text;
  float width = 0;
  float zoom = 0;
  std::vector<std::string> lines;
};

// The result points into the stored entry, so it is good only until the same key is set again.
// Zoom is compared as well, because a width measured at one zoom need not hold at another.
const std::vector<std::string>& wrapped(tk::Ui& ui, tk::Id key, std::string_view text,
                                        float width) {
  const float zoom = ui.context().zoom();
  Wrapped* w = ui.memory().get_mut<Wrapped>(key);
  if (!w || w->width != width || w->zoom != zoom || w->text != text) {
    ui.memory().set(key, Wrapped{std::string(text), width, zoom,
                                 wrap_lines(ui.context(), text, std::max(width, 1.f))});
    w = ui.memory().get_mut<Wrapped>(key);
  }
  return w->lines;
}

tk::Rect span(tk::Rect r) {
  const auto s = axis();
  if (!s) return r;
  // Left and right swap so that min stays the smaller: with the axis at 400, 10..110 becomes
  // 290..390.
  return {{*s - r.max.x, r.min.y}, {*s - r.min.x, r.max.y}};
}

}  // namespace

float scroll_text_offset(tk::Ui& ui, tk::Id id) {
  return ui.memory().get<float>(id).value_or(0);
}

void scroll_text(tk::Ui& ui, tk::Id id, tk::Rect rect, std::string_view text,
                 palette::Colour colour, float line_height) {
  // Whole lines that fit, at least one: a height of 136 with lines of 13 gives 10.
  const float view = std::max(std::floor((rect.height() - 6) / line_height), 1.f);
  const float x = rect.min.x + 6;
  float right = rect.max.x - 6;
  // Two widths, each kept apart: with and without the bar.
  const std::vector<std::string>* lines = &wrapped(ui, tk::Id::with(id, "wrap"), text, right - x);
  if (static_cast<float>(lines->size()) > view) {
    // Leaves 1 for the border, 17 for the bar and 3 as a gap. With a single cache key the two
    // widths would push each other out and wrap the text anew each frame.
    right = rect.max.x - 1 - 17 - 3;
    lines = &wrapped(ui, tk::Id::with(id, "wrap-bar"), text, right - x);
  }
  const float n = static_cast<float>(lines->size());
  const auto stored = ui.memory().get<float>(id);
  float o = stored.value_or(0);

  tk::Response r = ui.interact(span(rect), tk::Id::with(id, keys::kArea), tk::Sense::clicks_only());
  if (r.hovered) o += wheel_rows(ui, line_height, view);
  copy_menu(ui, r, text);
  // A page is one line less than the view, so a line of the old page stays visible.
  const float page = std::max(view - 1, 1.f);
  if (pressed(ui, tk::Key::ArrowUp)) o -= 1;
  if (pressed(ui, tk::Key::ArrowDown)) o += 1;
  if (pressed(ui, tk::Key::PageUp)) o -= page;
  if (pressed(ui, tk::Key::PageDown)) o += page;
  if (pressed(ui, tk::Key::Home)) o -= n;
  if (pressed(ui, tk::Key::End)) o += n;
  // Home and End overshoot by the whole line count and rely on this clamp, which also pulls the
  // offset back when the text gets shorter.
  o = std::clamp(o, 0.f, std::max(n - view, 0.f));
  if (stored && *stored != o) ui.request_repaint();

  Painter p{ui, ui.layer(), rect, axis()};
  const tk::Rect clip = span({{rect.min.x + 2, rect.min.y + 2}, {rect.max.x - 2, rect.max.y - 2}});
  if (ImDrawList* list = p.list()) {
    list->PushClipRect({clip.min.x, clip.min.y}, {clip.max.x, clip.max.y}, true);
    // Only the lines in view: one more for a part-scrolled row.
    const auto first = static_cast<std::size_t>(std::max(std::floor(o), 0.f));
    // The inner min keeps the unsigned subtraction from wrapping if first lies past the end.
    const std::size_t shown = std::min(lines->size() - std::min(first, lines->size()),
                                       static_cast<std::size_t>(view) + 2);
    data_lines(p, x, rect.min.y + 16 + (float(first) - o) * line_height,
               std::span<const std::string>(*lines).subspan(std::min(first, lines->size()), shown),
               colour, right, line_height);
    list->PopClipRect();
  }
  if (n > view) {
    const tk::Rect bar =
        span({{rect.max.x - 18, rect.min.y + 1}, {rect.max.x - 1, rect.max.y - 1}});
    // The lines are already drawn when the bar moves the offset, so another frame is needed to
    // show it.
    if (scrollbar::bar(ui, tk::Id::with(id, keys::kBar), bar, true, n, view, 1, o))
      ui.request_repaint();
  }
  ui.memory().set(id, o);
}

}  // namespace skerrydownloadmanager::winui

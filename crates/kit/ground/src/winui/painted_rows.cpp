/*
 * Runs one frame of a list box: paints the box, handles keys, wheel, scroll bar and row clicks,
 * describes the rows for accessibility and returns the row geometry for the caller to draw on. The
 * caller's state carries the selection, the first row and the wheel remainder between frames. Keys
 * change the selection, then the wheel, a pending reveal and the scroll bar adjust the first row
 * in that order, before the visible range is fixed. The selection is painted after the clicks are
 * read, so a click shows in the same frame.
 */
#include "skerrydownloadmanager/winui/painted_rows.hpp"

#include <algorithm>
#include <cmath>

#include "skerrydownloadmanager/winui/focus.hpp"
#include "skerrydownloadmanager/winui/look.hpp"
#include "skerrydownloadmanager/winui/scroll_bar.hpp"
#include "skerrydownloadmanager/winui/surface.hpp"
#include "skerrydownloadmanager/winui/wheel.hpp"

namespace skerrydownloadmanager::winui {
namespace {

// The row the key moves the selection to, or none when the key is not a list key.
std::optional<std::size_t> moved_to(tk::Key key, std::optional<std::size_t> at, std::size_t rows,
                                    std::size_t page) {
  if (rows == 0) return std::nullopt;
  const std::size_t last = rows - 1;
  const std::size_t here = at.value_or(0);
  // With nothing selected, Down picks row 0 instead of skipping to row 1.
  if (key == tk::Key::ArrowDown) return at ? std::min(here + 1, last) : 0;
  if (key == tk::Key::ArrowUp) return here > 0 ? here - 1 : 0;
  if (key == tk::Key::Home) return 0;
  if (key == tk::Key::End) return last;
  // One row of the old page stays in view: with a page of 10, row 4 leads to row 13. The minimum
  // of 1 keeps the key moving when a page holds a single row.
  if (key == tk::Key::PageDown) return std::min(here + std::max<std::size_t>(page - 1, 1), last);
  if (key == tk::Key::PageUp) return here > page - 1 ? here - (page - 1) : 0;
  return std::nullopt;
}

}  // namespace

PaintedRows painted_rows(tk::Ui& ui, tk::Rect box,
                         std::pair<std::string_view, std::string_view> key, PaintedRowsState& state,
                         std::size_t rows, float row_height,
                         const std::function<std::string(std::size_t)>& label) {
  const palette::Palette& colours = look().palette();
  solid(ui, box, colours[palette::Role::field_border]);
  solid(ui, {{box.min.x + 1, box.min.y + 1}, {box.max.x - 1, box.max.y - 1}},
        colours[palette::Role::field]);
  const float inner = box.height() - 2;
  // Counts whole rows only: a box 104 high with rows of 20 has (102 - 2) / 20 = 5. The minimum of
  // 1 also keeps page - 1 in moved_to from wrapping below zero.
  const std::size_t page =
      std::max<std::size_t>(1, static_cast<std::size_t>(std::floor((inner - 2) / row_height)));
  const bool bar = rows > page;
  PaintedRows out;
  out.height = row_height;
  out.left = box.min.x + 1;
  out.right = box.max.x - 1 - (bar ? scrollbar::kThickness : 0);
  out.top = box.min.y + 2;

  const tk::Id id = tk::Id::with(ui.viewport_id(), key.first, key.second);
  const tk::Response whole = ui.interact(box, id, tk::Sense::focus_only());
  out.focused = whole.has_focus;
  // The row count may have dropped since the last frame, so a stale selection goes before the keys
  // use it.
  if (state.selected && *state.selected >= rows) state.selected.reset();
  if (out.focused) {
    keep_keys(ui, whole, false, true, false);
    // The predicate acts on a key as well as choosing it for removal. Returning true consumes the
    // press, so two Down presses in one frame move two rows, while presses with Ctrl or Alt stay
    // for others.
    std::erase_if(ui.events(), [&](const tk::Event& e) {
      const auto* k = std::get_if<tk::ev::Key>(&e);
      if (!k || !k->pressed || k->modifiers.ctrl || k->modifiers.alt) return false;
      // Space is consumed even with no selection, but is reported only when a row is selected.
      if (k->key == tk::Key::Space) {
        out.space = state.selected.has_value();
        return true;
      }
      if (k->key == tk::Key::Delete) return true;
      const auto to = moved_to(k->key, state.selected, rows, page);
      if (!to) return false;
      state.selected = to;
      state.reveal = true;
      return true;
    });
  }

  const std::size_t most = rows > page ? rows - page : 0;
  // The rows and what the caller draws on them lie above the list's own area, so the list is
  // never the hovered one while the pointer is over a row.
  if (const auto at = ui.input().pointer; at && box.contains(*at)) {
    // Fractions of a row are carried over: two frames of 0.6 add up to 1.2, which moves one row
    // and keeps 0.2.
    const float moved = state.wheel_rest + wheel_rows(ui, row_height, float(page));
    const float whole_rows = std::trunc(moved);
    state.wheel_rest = moved - whole_rows;
    // The sum is signed because scrolling up from row 0 would wrap an unsigned index.
    const auto next = std::clamp<long long>(
        static_cast<long long>(state.first) + static_cast<long long>(whole_rows), 0,
        static_cast<long long>(most));
    state.first = static_cast<std::size_t>(next);
  }
  if (state.reveal && state.selected) {
    if (*state.selected < state.first) state.first = *state.selected;
    // Scrolls just far enough to make the selection the last visible row: with a page of 5, row 7
    // gives a first row of 3. Clearing reveal afterwards leaves the wheel free to scroll the
    // selection out of view.
    if (*state.selected >= state.first + page) state.first = *state.selected + 1 - page;
    state.reveal = false;
  }
  state.first = std::min(state.first, most);
  if (bar) {
    float offset = float(state.first);
    if (scrollbar::bar(ui, tk::Id::with(id, "bar"),
                       {{out.right, box.min.y + 1}, {box.max.x - 1, box.max.y - 1}}, true,
                       float(rows), float(page), 1, offset))
      state.first = std::min(static_cast<std::size_t>(std::max(std::lround(offset), 0L)), most);
  }
  out.first = state.first;
  out.shown = std::min(page, rows - std::min(rows, state.first));

  tk::AccessNode& list_node = ui.describe(whole, {.role = tk::Role::list_box, .label = state.name});
  list_node.set_size = std::uint32_t(rows);
  // Rows described before the matching pop_parent become children of the list.
  ui.access().push_parent(whole.id);
  for (std::size_t r = out.first; r < out.first + out.shown; ++r) {
    const tk::Rect area = out.row(r);
    const tk::Response hit = ui.interact(area, tk::Id::with(id, r), tk::Sense::clicks_only());
    const bool selected = state.selected == r;
    tk::AccessNode& node = ui.describe(
        hit, {.role = tk::Role::list_box_option, .label = label(r), .selected = selected});
    node.position_in_set = std::uint32_t(r + 1);
    node.set_size = std::uint32_t(rows);
    if (hit.clicked || hit.double_clicked) {
      state.selected = r;
      // Focus goes to the list, not the row, since the list handles the keys. The response in
      // whole predates this click, so out.focused is set by hand to give the active colour at
      // once.
      ui.request_focus(id);
      out.focused = true;
    }
    if (hit.double_clicked) out.double_clicked = r;
  }
  ui.access().pop_parent();
  if (state.selected && *state.selected >= out.first && *state.selected < out.first + out.shown) {
    const tk::Rect area = out.row(*state.selected);
    solid(ui, area,
          colours[out.focused ? palette::Role::selection : palette::Role::selection_inactive]);
    if (out.focused) focus_ring_round(ui, area, 0);
  }
  return out;
}

}  // namespace skerrydownloadmanager::winui

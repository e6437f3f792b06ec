/*
 * Runs a list box with rows of fixed height and reports focus, activation and the Space and Delete
 * keys. Scroll position, selection and wheel remainder live in the caller's RowListState. Each
 * frame applies the wheel and the keys first, then corrects the selection, scrolls it into view,
 * lets the bar move the list and finally draws the visible rows, whose clicks change the selection
 * on the spot. type_to is a separate step that turns typed text into a row index for the caller to
 * apply.
 */
#include "skerrydownloadmanager/winui/row_list.hpp"

#include <algorithm>
#include <cmath>

#include "skerrydownloadmanager/winui/access.hpp"
#include "skerrydownloadmanager/winui/dropdown.hpp"
#include "skerrydownloadmanager/winui/focus.hpp"
#include "skerrydownloadmanager/winui/look.hpp"
#include "skerrydownloadmanager/winui/scroll_bar.hpp"
#include "skerrydownloadmanager/winui/surface.hpp"
#include "skerrydownloadmanager/winui/wheel.hpp"

namespace skerrydownloadmanager::winui {
namespace {

using palette::Role;

// The 2 points are the frame's top and bottom lines. A partly visible row does not count, but the
// result is at least 1.
std::size_t rows_in_view(float height) {
  return std::max<std::size_t>(1, static_cast<std::size_t>(std::floor((height - 2) / kListRow)));
}

}  // namespace

std::optional<std::size_t> row_list_key(tk::Key key, std::size_t count,
                                        std::optional<std::size_t> current, std::size_t first,
                                        std::size_t shown) {
  if (count == 0) return std::nullopt;
  // No selection counts as -1, so Down leads to row 0, and so does Up through its lower bound.
  const long n = long(count), cur = current ? long(*current) : -1, top = long(first);
  const long vis = long(std::max<std::size_t>(shown, 1));
  long to = 0;
  switch (key.code()) {
    case tk::Key::ArrowDown:
      to = cur + 1;
      break;
    case tk::Key::ArrowUp:
      to = std::max(cur - 1, 0L);
      break;
    case tk::Key::Home:
      to = 0;
      break;
    case tk::Key::End:
      to = n - 1;
      break;
    case tk::Key::PageDown:
      // The first press goes to the last visible row, later ones a page further: with top 10 and 5
      // rows shown, 12 goes to 14, then 14 to 19. PageUp mirrors this, from 12 to 10, then to 5.
      to = cur < top + vis - 1 ? top + vis - 1 : cur + vis;
      break;
    case tk::Key::PageUp:
      to = cur > top ? top : cur - vis;
      break;
    default:
      return std::nullopt;
  }
  // Every target is cut to the existing rows: 19 becomes 16 in a list of 17.
  return static_cast<std::size_t>(std::clamp(to, 0L, n - 1));
}

RowListReport row_list(tk::Ui& ui, tk::Rect rect, std::string_view id, std::size_t count,
                       RowListState& state, std::string_view name, const RowDrawer& row) {
  const palette::Palette& pal = look().palette();
  solid(ui, rect, pal[Role::list_frame]);
  solid(ui, {{rect.min.x + 1, rect.min.y + 1}, {rect.max.x - 1, rect.max.y - 1}}, pal[Role::list]);
  const tk::Id list_id = tk::Id::with(ui.viewport_id(), "row-list", id);
  tk::Response r = ui.interact(rect, list_id, tk::Sense::clicks());
  expose(ui, r, tk::Role::list_box, name, true);
  keep_keys(ui, r, false, true, false);
  RowListReport report;
  report.focused = r.has_focus;

  const std::size_t shown = rows_in_view(rect.height());
  const std::size_t last_first = count > shown ? count - shown : 0;
  const bool bar = count > shown;
  const float inner_top = rect.min.y + 1;
  float rows_right = rect.max.x - 1;
  if (bar) rows_right -= scrollbar::kThickness;
  report.rows_right = rows_right;

  if (r.hovered) {
    // Whole rows are taken out and the fraction stays for later frames: two steps of 0.6 add up to
    // 1.2, which moves one row and leaves 0.2.
    state.wheel += wheel_rows(ui, kListRow, float(shown));
    const float whole = std::trunc(state.wheel);
    state.wheel -= whole;
    const long moved = long(state.first) + long(whole);
    state.first = static_cast<std::size_t>(std::clamp(moved, 0L, long(last_first)));
  }
  if (r.has_focus && count > 0) {
    for (const tk::Key key : {tk::Key::ArrowDown, tk::Key::ArrowUp, tk::Key::Home, tk::Key::End,
                              tk::Key::PageDown, tk::Key::PageUp})
      if (take_key(ui, key)) {
        state.selected = row_list_key(key, count, state.selected, state.first, shown);
        // Scrolling to the selection is asked for by a key press and done once, so the wheel can
        // still move the selected row out of sight.
        state.keep_in_view = true;
      }
    if (enter_pressed(ui) && state.selected) report.activated = state.selected;
    if (take_key(ui, tk::Key::Space)) report.space = true;
    if (take_key(ui, tk::Key::Delete)) report.del = true;
  }
  if (!r.has_focus) state.keep_in_view = false;
  // The list may have shrunk since the last frame. Selection 7 among 3 rows becomes 2, and an
  // empty list has none; this must precede the scrolling below, which needs an existing row.
  if (state.selected && *state.selected >= count)
    state.selected = count ? std::optional<std::size_t>(count - 1) : std::nullopt;
  if (state.keep_in_view && state.selected) {
    if (*state.selected < state.first) state.first = *state.selected;
    // Makes the selected row the last visible one: row 12 with 5 shown gives first = 8.
    if (*state.selected >= state.first + shown) state.first = *state.selected - shown + 1;
    state.keep_in_view = false;
  }
  // Keeps the last page full after rows were removed.
  state.first = std::min(state.first, last_first);
  if (bar) {
    // The bar works on a float copy, and its result is rounded and limited again before it becomes
    // an index.
    float offset = float(state.first);
    if (scrollbar::bar(ui, tk::Id::with(list_id, "bar"),
                       {{rows_right, rect.min.y + 1}, {rect.max.x - 1, rect.max.y - 1}}, true,
                       float(count), float(shown), 1, offset))
      state.first =
          std::min(static_cast<std::size_t>(std::max(std::round(offset), 0.f)), last_first);
  }

  // The rows are the list box's own options to a screen reader.
  ui.access().push_parent(r.id);
  for (std::size_t i = state.first; i < count && i < state.first + shown; ++i) {
    const float top = inner_top + kListRow * float(i - state.first);
    const tk::Rect row_rect{{rect.min.x + 1, top}, {rows_right, top + kListRow}};
    tk::Response hit = ui.interact(row_rect, tk::Id::with(list_id, i), tk::Sense::clicks_only());
    // A secondary click selects as well, so the selection is already on the clicked row when the
    // caller gets the report.
    if (hit.clicked || hit.secondary_clicked || hit.double_clicked) {
      state.selected = i;
      ui.request_focus(list_id);
      // Set by hand, since r was taken before the focus was requested.
      report.focused = true;
    }
    if (hit.double_clicked) report.activated = i;
    const bool selected = state.selected == i;
    if (selected)
      solid(ui, row_rect, pal[r.has_focus ? Role::selection : Role::selection_inactive]);
    // The drawer paints the row over the background laid down above, and the text it returns
    // becomes the row's accessible name.
    expose(ui, hit, tk::Role::list_box_option, row(i, row_rect, selected, r.has_focus), true,
           selected);
  }
  ui.access().pop_parent();
  show_focus(ui, r, {{rect.min.x + 1, rect.min.y + 1}, {rows_right, rect.max.y - 1}});
  return report;
}

std::optional<std::size_t> type_to(tk::Ui& ui, std::string_view id,
                                   std::span<const std::string> rows,
                                   std::optional<std::size_t> selected) {
  std::string typed;
  auto& events = ui.events();
  // Text events are removed as they are collected, so nothing later in the frame sees the same
  // typing.
  for (auto it = events.begin(); it != events.end();)
    if (const auto* t = std::get_if<tk::ev::Text>(&*it)) {
      typed += t->text;
      it = events.erase(it);
    } else {
      ++it;
    }
  if (typed.empty()) return std::nullopt;
  const tk::Id key = tk::Id::with(ui.viewport_id(), "row-list-typed", id);
  const Typed before = ui.memory().get<Typed>(key).value_or(Typed{});
  // Without a selection the search starts from the last row, so a single letter wraps round to row
  // 0 first. For no rows the subtraction wraps, but type_ahead returns before using the index.
  const TypeAhead found =
      type_ahead(rows, selected.value_or(rows.size() - 1), typed, before, ui.time());
  ui.memory().set(key, found.record);
  return found.candidate;
}

}  // namespace skerrydownloadmanager::winui

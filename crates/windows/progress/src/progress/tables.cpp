// The progress window's fixed tables, their scrolling and the "Hide tab" button.
#include "skerrydownloadmanager/progress/tables.hpp"

#include <algorithm>

#include <cmath>
#include "progress/place.hpp"

#include "skerrydownloadmanager/fileicons/paint.hpp"
#include "skerrydownloadmanager/i18n/i18n.hpp"
#include "skerrydownloadmanager/theme/current.hpp"
#include "skerrydownloadmanager/winui/button.hpp"
#include "skerrydownloadmanager/winui/check_input.hpp"
#include "skerrydownloadmanager/winui/edit_menu.hpp"
#include "skerrydownloadmanager/winui/scroll_bar.hpp"
#include "skerrydownloadmanager/winui/surface.hpp"
#include "skerrydownloadmanager/winui/text.hpp"
#include "skerrydownloadmanager/winui/wheel.hpp"
#include "skerrydownloadmanager/winui/wrap.hpp"

namespace skerrydownloadmanager::progress {
namespace {

using palette::Role;

// Paints a table at fixed pixel offsets from the caller's x and y and keeps its scroll position
// between frames. Rows and ticks belong to the caller, while the first shown row and the unused
// part of a wheel turn live in the Ui's memory under the table's id. In a frame, first_row must
// run before the cells are painted, since it settles which rows they show. rows_bar runs after
// them, so a drag of the bar moves the rows when first_row is next called. A click on a tick box
// is only reported as a row number.
constexpr Header kFileHeaders[] = {{25, "File"}, {335, "Size"}, {430, "Done"}};
// Each divider stands 5 pixels left of the next caption, and table_sized ends a cell's text 4
// pixels before its divider.
constexpr float kFileDividers[] = {330, 425};

// The last row that may stand at the top: 20 rows with 6 visible give 14. When the rows all fit it
// is 0, because the unsigned subtraction would wrap round.
std::uint64_t most_first(std::uint64_t total, std::uint64_t visible) {
  return total > visible ? total - visible : 0;
}

// A row's name for screen readers: its cells that say something, in column order.
std::string row_name(std::span<const std::string> cells) {
  // The separator goes in only once something is written, so "a", "" and "b" give "a, b" with no
  // stray comma.
  std::string out;
  for (const std::string& cell : cells) {
    if (cell.empty()) continue;
    if (!out.empty()) out += ", ";
    out += cell;
  }
  return out;
}

std::string column_names(std::span<const Header> headers) {
  std::vector<std::string> captions;
  for (const auto& [hx, caption] : headers)
    captions.emplace_back(i18n::t(caption));
  return row_name(captions);
}

}  // namespace

// The viewport is part of the id, so the same table name in two windows scrolls separately. Code
// that needs the stored first row must build its key here.
tk::Id table_id(tk::Ui& ui, std::string_view table) {
  return tk::Id::of("torrent-table", table, ui.viewport_id());
}

// Moves by whole rows and hands back the fraction for the next call, so small wheel steps add up.
// From row 4 with a rest of 0.5, a turn of 0.75 makes 1.25: the result is row 5 and a rest of
// 0.25. Truncation goes towards zero, so upward turns keep a negative rest.
Scrolled scroll_rows(std::uint64_t first, float rest, float rows, std::uint64_t total,
                     std::uint64_t visible) {
  const float moved = rest + rows;
  const float whole = std::trunc(moved);
  const auto most = static_cast<std::int64_t>(most_first(total, visible));
  // The sum is signed because scrolling up from row 0 goes below zero, which the clamp then brings
  // back to 0.
  const auto next = std::clamp(static_cast<std::int64_t>(first) + static_cast<std::int64_t>(whole),
                               std::int64_t{0}, most);
  return {static_cast<std::uint64_t>(next), moved - whole};
}

std::uint64_t first_row(tk::Ui& ui, tk::Id table, tk::Rect rect, std::uint64_t total,
                        std::uint64_t visible) {
  // The stored row is limited again on each call, since the list may have become shorter since it
  // was saved.
  std::uint64_t first =
      std::min(ui.memory().get<std::uint64_t>(table).value_or(0), most_first(total, visible));
  const auto pointer = ui.input().pointer;
  // The wheel counts only while the pointer is over the rows, and a table with no visible rows
  // would divide by zero below.
  if (pointer && rect.contains(*pointer) && visible > 0) {
    const tk::Id rest_key = tk::Id::with(table, "wheel-rest");
    const float height = rect.height() / float(visible);
    const Scrolled s = scroll_rows(first, ui.memory().get<float>(rest_key).value_or(0),
                                   winui::wheel_rows(ui, height, float(visible)), total, visible);
    ui.memory().set(rest_key, s.rest);
    first = s.first;
  }
  // Saved even without a wheel turn, so that others who read the memory get the limited value.
  ui.memory().set(table, first);
  return first;
}

// Returns true only when the bar reports a change; the new first row is then in memory.
bool rows_bar(tk::Ui& ui, tk::Id table, tk::Rect rect, std::uint64_t total, std::uint64_t visible,
              std::uint64_t first) {
  if (visible >= total) return false;
  float offset = float(first);
  if (!scrollbar::bar(ui, tk::Id::with(table, "bar"), rect, true, float(total), float(visible), 1,
                      offset))
    return false;
  // The bar works in fractions, so 3.6 becomes row 4. Negative values are raised to 0 first, as
  // converting them to an unsigned type is undefined.
  const auto rounded = static_cast<std::uint64_t>(std::max(std::round(offset), 0.f));
  ui.memory().set(table, std::min(rounded, most_first(total, visible)));
  return true;
}

std::optional<std::size_t> table_sized(tk::Ui& ui, winui::Painter& p, float x, float y,
                                       std::string_view table, std::span<const Header> headers,
                                       std::span<const float> dividers,
                                       std::span<const std::vector<std::string>> rows, bool ticks,
                                       std::span<const bool> ticked, std::size_t visible,
                                       tk::Images* icons) {
  const palette::Palette& colours = theme::colors();
  const float g = kRowHeight * float(visible) - 2;
  // Each of these fills lies inside the frame and covers part of it, so the order matters: frame,
  // field, header, then dividers and captions on top.
  winui::solid(ui, place::span(x + 17, y + 273, x + 530, y + 301 + g), colours[Role::list_frame]);
  winui::solid(ui, place::span(x + 18, y + 274, x + 528, y + 299 + g), colours[Role::field]);
  winui::solid(ui, place::span(x + 19, y + 275, x + 527, y + 298), colours[Role::header]);
  for (const float d : dividers)
    winui::solid(ui, place::span(x + d, y + 275, x + d + 1, y + 298), colours[Role::header_sep]);
  for (const auto& [hx, caption] : headers)
    winui::text(p, x + hx, y + 290, i18n::t(caption), colours[Role::text]);

  const tk::Rect area = place::span(x + 19, y + 299, x + 527, y + 299 + g);
  const tk::Id id = table_id(ui, table);
  const std::uint64_t first = first_row(ui, id, area, rows.size(), visible);
  std::optional<std::size_t> clicked;
  // The cells are painted, not controls: each shown row is an option of the table's list box,
  // named by its cells, so that a screen reader reads what the rows show.
  tk::AccessNode& list = ui.access().node(id, area);
  list.role = tk::Role::list_box;
  list.label = column_names(headers);
  list.set_size = static_cast<std::uint32_t>(rows.size());
  // Nodes added from here on belong to the list box, until the matching pop_parent after the loop.
  ui.access().push_parent(id);
  for (std::size_t r = first; r < rows.size() && r < first + visible; ++r) {
    const float t = y + 299 + kRowHeight * float(r - first);
    // The id uses the row's number in the whole list, not its place on screen, so a row keeps its
    // identity while scrolling.
    tk::AccessNode& option =
        ui.access().node(tk::Id::with(id, r), place::span(x + 19, t, x + 527, t + kRowHeight));
    option.role = tk::Role::list_box_option;
    option.label = row_name(rows[r]);
    // Positions count from 1 over the whole list, so scrolled-off rows are included.
    option.position_in_set = static_cast<std::uint32_t>(r + 1);
    option.set_size = static_cast<std::uint32_t>(rows.size());
    for (std::size_t c = 0; c < rows[r].size(); ++c) {
      float start = x + (c < headers.size() ? headers[c].first : 25);
      if (c == 0 && ticks) {
        // A row beyond the end of ticked gets no box and no space for one.
        if (r < ticked.size()) {
          bool tick = ticked[r];
          // tick is a copy, so the caller must apply the change to its own data.
          if (winui::row_check(ui, p, start - 4, t + 2, tick, rows[r][c], {table, r})) clicked = r;
          start += 17;
        }
        if (icons)
          fileicons::paint_at(ui, *icons, fileicons::What::file(rows[r][c]), start - 4, t, 16,
                              winui::axis());
        // The icon's space is kept even without icons. With a box as well, the first column's text
        // starts at 25 + 17 + 16 = 58.
        start += 16;
      }
      const float right = c < dividers.size() ? x + dividers[c] - 4 : x + 520;
      const winui::Fitted f =
          winui::text_fit(p, start, t + 12, rows[r][c], colours[Role::text], right);
      // The text's rectangle is cut to the rows' area, so the copyable region can't reach over the
      // header or below the table.
      const tk::Rect cell{{std::max(f.rect.min.x, area.min.x), std::max(f.rect.min.y, area.min.y)},
                          {std::min(f.rect.max.x, area.max.x), std::min(f.rect.max.y, area.max.y)}};
      winui::copyable(ui, cell, std::to_string(tk::Id::of(table, r, c).value()), rows[r][c], f.cut);
    }
  }
  ui.access().pop_parent();
  rows_bar(ui, id, place::span(x + 511, y + 275, x + 528, y + 299 + g), rows.size(), visible,
           first);
  return clicked;
}

std::optional<std::size_t> files_table(tk::Ui& ui, winui::Painter& p, float x, float y,
                                       std::string_view table,
                                       std::span<const std::vector<std::string>> rows,
                                       std::span<const bool> ticked, std::size_t visible,
                                       tk::Images& icons) {
  return table_sized(ui, p, x, y, table, kFileHeaders, kFileDividers, rows, true, ticked, visible,
                     &icons);
}

bool hide_tab(tk::Ui& ui, float x, float y) {
  // The button's right edge stays at x + 497 and it grows to the left: a caption 120 wide starts
  // it at x + 377. Captions outside 96 to 190 get the nearer limit.
  const float w = std::clamp(
      winui::text_width_font(ui.context(), winui::tahoma(), i18n::t("Hide tab")).x, 96.f, 190.f);
  return winui::button(ui, place::span(x + 497 - w, y + 163, x + 497, y + 184), "Hide tab",
                       winui::ButtonKind::normal, false, false, 0)
      .clicked;
}

}  // namespace skerrydownloadmanager::progress

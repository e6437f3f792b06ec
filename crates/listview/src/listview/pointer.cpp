// Clicks, double clicks and context menus on the rows, and the rubber band from the empty
// area.
#include <algorithm>
#include <cmath>

#include "frame.hpp"

namespace skerrydownloadmanager::list {
namespace {

using palette::Role;

// Seconds since the band's previous frame, at most 0.1.
float band_frame_time(double now) {
  // Kept between calls, and updated only while the band scrolls. After a pause the gap may be
  // long, so the limit of 0.1 prevents a jump.
  static thread_local double last = 0;
  const double dt = last > 0 ? now - last : 0.0;
  last = now;
  return static_cast<float>(std::clamp(dt, 0.0, 0.1));
}

void band(Frame& f, Result& out) {
  ListState& st = f.state;
  const auto p = f.pointer();
  if (!st.band_start || !p) return;
  const auto& input = f.ui.input();
  const bool held = std::ranges::any_of(input.buttons_down, [](bool b) { return b; });
  // Letting go of the last button ends the band and reports the end once, as band_start is
  // cleared.
  if (!held) {
    st.band_start.reset();
    out.select = selection::MarqueeEnd{};
    return;
  }
  if (p->y < f.rows_top || p->y > f.rows_bottom) {
    const float frame_time = band_frame_time(f.ui.time());
    // Thirty rows a second whatever the frame rate: with rows 20 high, a frame of 1/60 second
    // scrolls 10.
    const float step = f.h * 30 * frame_time;
    const float most = std::max(0.0f, static_cast<float>(f.rows.size()) - f.visible_rows()) * f.h;
    st.scroll_y = std::clamp(st.scroll_y + (p->y < f.rows_top ? -step : step), 0.0f, most);
    // A pointer held still sends no input, so the next scrolling step has to be asked for.
    f.ui.request_repaint();
  }
  const BandStart start = *st.band_start;
  // Both corners are in content coordinates, with the scroll offset added. The starting corner
  // therefore stays on the same content while the list scrolls beneath the band.
  const float x = p->x + st.scroll_x;
  const float y = p->y - f.rows_top + st.scroll_y;
  const float left = std::min(start.x, x), right = std::max(start.x, x);
  const float top = std::min(start.y, y), bottom = std::max(start.y, y);
  std::vector<std::size_t> rows;
  const float columns_left = f.spans.empty() ? 0 : f.spans.front().left + st.scroll_x;
  const float columns_end = f.spans.empty() ? 0 : f.spans.back().right + st.scroll_x;
  // A band lying wholly beside the columns touches no row.
  if (!f.spans.empty() && right >= columns_left && left <= columns_end && !f.rows.empty()) {
    // With rows 20 high, a band from 30 to 70 covers rows 1 to 3. If it lies wholly below the last
    // row, from exceeds to and the loop adds nothing.
    const auto from = static_cast<std::size_t>(std::floor(std::max(top, 0.0f) / f.h));
    const auto to = std::min(static_cast<std::size_t>(std::floor(std::max(bottom, 0.0f) / f.h)),
                             f.rows.size() - 1);
    for (std::size_t r = from; r <= to; ++r)
      rows.push_back(r);
  }
  // Sent again on every frame of the drag with the full set of rows, so rows the band has left
  // drop out of it.
  out.select = selection::Marquee{std::move(rows), start.add};

  // The band as drawn, clipped to the rows' area.
  const float x0 = std::max(left - st.scroll_x, f.cl);
  // Taken back from content to view coordinates and limited to the visible area; the test below
  // skips a band that is entirely outside it.
  const float x1 = std::min(right - st.scroll_x, f.cr);
  const float y0 = std::max(top + f.rows_top - st.scroll_y, f.rows_top);
  const float y1 = std::min(bottom + f.rows_top - st.scroll_y, f.rows_bottom);
  if (x1 >= x0 && y1 >= y0) {
    f.fill(x0, y0, x1, y1, Role::list_marquee);
    f.fill(x0, y0, x1, y0, Role::list_marquee_border);
    f.fill(x0, y1, x1, y1, Role::list_marquee_border);
    f.fill(x0, y0, x0, y1, Role::list_marquee_border);
    f.fill(x1, y0, x1, y1, Role::list_marquee_border);
  }
}

}  // namespace

void pointer(Frame& f, const tk::Response& area, Result& out) {
  ListState& st = f.state;
  const tk::Modifiers mods = f.ui.input().modifiers;
  const auto p = f.pointer();
  const auto box = filter_box_rect(f);
  // An open filter box covers rows, and clicks on it must not reach them.
  const bool over_box = box && p && box->contains(*p);
  if (!over_box && p) {
    const auto row = f.row_at(*p);
    if (area.clicked) {
      if (row) {
        if (mods.shift) {
          out.select = selection::Extend{*row, mods.ctrl};
        } else if (mods.ctrl) {
          out.select = selection::Toggle{*row};
        } else {
          out.select = selection::Click{*row};
        }
      } else if (!mods.ctrl) {
        // A click on the empty area clears the selection, but with Ctrl held it is kept.
        out.select = selection::Clear{};
      }
    }
    if (area.double_clicked && row) out.open_row = *row;
    if (area.secondary_clicked && area.pointer_pos) {
      const tk::Pos2 at = *area.pointer_pos;
      if (row) {
        out.menu = MenuRequest{*row, at.x, at.y};
        // A right click on a selected row only moves the focus, so the menu can apply to the whole
        // selection; on another row it selects that row first. The casts give both branches one
        // type.
        out.select = f.is_selected(*row) ? selection::Event{selection::Focus{*row}}
                                         : selection::Event{selection::Click{*row}};
      } else {
        out.menu = MenuRequest{std::nullopt, at.x, at.y};
        out.select = selection::Clear{};
      }
    }
  }
  if (area.drag_started && area.press_origin) {
    const tk::Pos2 origin = f.logical(*area.press_origin);
    // Only a press off the rows starts a band, and the space right of the last column counts as
    // such.
    if (!f.row_at(origin)) {
      st.band_start =
          BandStart{origin.x + st.scroll_x, origin.y - f.rows_top + st.scroll_y, mods.ctrl};
    }
  }
  // Comes last, so a band in progress replaces any selection request made above.
  band(f, out);
}

}  // namespace skerrydownloadmanager::list

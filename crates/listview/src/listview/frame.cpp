/*
 * Works out where everything in the list control lies for one frame and offers the drawing and
 * hit-testing helpers the other steps share. The constructor takes the inner edges from the
 * rectangle and the theme; measure then settles the scroll bars, limits the horizontal scroll and
 * rebuilds the spans, so steps that read those values need it first. Positions are kept in logical
 * left-to-right form and mirrored only on the way to or from the screen. The frame refers to the
 * caller's state, so scroll changes made here persist.
 */
#include "frame.hpp"

#include <algorithm>
#include <cmath>

#include "skerrydownloadmanager/theme/current.hpp"
#include "skerrydownloadmanager/winui/surface.hpp"

namespace skerrydownloadmanager::list {

winui::Font list_font() {
  return winui::tahoma();
}

Frame::Frame(tk::Ui& ui, tk::Rect rect, ListState& state, Rows rows, std::span<const bool> selected,
             std::optional<std::size_t> focus)
    : ui(ui),
      r(rect),
      state(state),
      rows(rows),
      selected(selected),
      focus(focus),
      axis(winui::axis()),
      colours(winui::look().palette()) {
  const auto& sizes = winui::look().theme->sizes;
  H = sizes[palette::Size::list_header];
  // At least 1, because the row height is a divisor in the scroll and hit-test sums.
  h = std::max(1.0f, sizes[palette::Size::list_row]);
  cl = r.min.x + 2;
  ct = r.min.y + 2;
  cr = r.max.x - 3;
  cb = r.max.y - 3;
  ch = r.max.y - r.min.y - 4;
  rows_top = ct + H;
  rows_bottom = cb;
  rows_height = ch - H;
  columns_right = cr;
  spans = list::spans(state, cl);
}

void Frame::measure() {
  const float cw = r.max.x - r.min.x - 4;
  total_width = 0;
  for (std::size_t c : state.shown())
    total_width += state.widths[c];
  const float n = static_cast<float>(rows.size());
  // Each bar takes 17 from the other's room, so the second pass sees what the first found. With
  // 200 of height, 190 of rows fit until a horizontal bar leaves 183; the second pass then adds
  // the vertical bar.
  for (int pass = 0; pass < 2; ++pass) {
    const float height = ch - H - (hbar ? 17.0f : 0.0f);
    const bool v = n * h > height;
    const bool hz = !rows.empty() && total_width > cw - (vbar ? 17.0f : 0.0f);
    vbar = v;
    hbar = hz;
  }
  rows_height = ch - H - (hbar ? 17.0f : 0.0f);
  rows_bottom = rows_top + rows_height - 1;
  columns_right = vbar ? cr - 17 : cr;
  clamp_scroll_x();
}

void Frame::clamp_scroll_x() {
  const float most = std::max(0.0f, total_width - (columns_right + 1 - cl));
  // The spans include the scroll offset, so they are rebuilt after each change to it.
  state.scroll_x = std::round(std::clamp(state.scroll_x, 0.0f, most));
  spans = list::spans(state, cl);
}

float Frame::visible_rows() const {
  return std::max(1.0f, std::floor(rows_height / h));
}

bool Frame::keys_elsewhere() const {
  const auto focused = ui.focused();
  return focused && *focused != tk::Id::with(ui.viewport_id(), "download-list");
}

std::optional<tk::Pos2> Frame::pointer() const {
  const auto p = ui.input().pointer;
  if (!p) return std::nullopt;
  return logical(*p);
}

std::optional<std::size_t> Frame::row_at(tk::Pos2 p) const {
  if (spans.empty() || p.x > spans.back().right) return std::nullopt;
  // With rows 20 high and scroll_y 40, a point 5 below rows_top gives 45 / 20, row 2. The range is
  // tested while still a float, since a negative value must not reach the unsigned cast.
  const float index = std::floor((p.y - rows_top + state.scroll_y) / h);
  if (index < 0 || index >= static_cast<float>(rows.size())) return std::nullopt;
  return static_cast<std::size_t>(index);
}

winui::Painter Frame::painter(tk::Rect clip_logical) const {
  return winui::Painter{ui, ui.layer(), screen(clip_logical), axis};
}

void Frame::fill(float x0, float y0, float x1, float y1, Role role) const {
  fill(x0, y0, x1, y1, colours[role]);
}

void Frame::fill(float x0, float y0, float x1, float y1, palette::Colour c) const {
  // Edges are inclusive: equal ones paint a one-pixel line, and only reversed ones are dropped.
  if (x1 < x0 || y1 < y0) return;
  winui::fill_l(ui, x0, y0, x1, y1, c);
}

void Frame::paint_frame() {
  fill(r.min.x, r.min.y, r.max.x - 1, r.max.y - 1, Role::list_frame);
  fill(r.min.x + 1, r.min.y + 1, r.max.x - 2, r.max.y - 2, Role::list);
}

tk::Id row_id(tk::Ui& ui, std::size_t row) {
  // Built from the row's index, so an id follows the position in the list and not the download
  // shown there.
  return tk::Id::with(ui.viewport_id(), "download-row", static_cast<std::uint64_t>(row));
}

}  // namespace skerrydownloadmanager::list

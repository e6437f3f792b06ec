/*
 * Runs one frame of the download list: it takes input, settles column widths and scroll offsets,
 * draws, and returns a Result. view() wraps the caller's rows, selection and state in a Frame and
 * hands it to each step in a fixed order. Steps talk to each other through that Frame and the
 * ListState behind it, so moving one can make a later step work with stale offsets or widths.
 */
#include "skerrydownloadmanager/list/view.hpp"

#include <algorithm>
#include <cmath>
#include <memory>

#include "frame.hpp"
#include "skerrydownloadmanager/i18n/i18n.hpp"
#include "skerrydownloadmanager/list/spans.hpp"
#include "skerrydownloadmanager/theme/current.hpp"
#include "skerrydownloadmanager/winui/focus.hpp"
#include "skerrydownloadmanager/winui/scroll_bar.hpp"
#include "skerrydownloadmanager/winui/surface.hpp"
#include "skerrydownloadmanager/winui/text.hpp"
#include "skerrydownloadmanager/winui/wheel.hpp"

namespace skerrydownloadmanager::list {
namespace {

using palette::Role;

// The Status column is fitted to the finishing texts of the current language.
void fit_status(tk::Context& ctx, ListState& state) {
  if (!state.status_fits) return;
  const std::string code = i18n::code();
  const bool has_catalog = std::ranges::any_of(
      i18n::catalogs(), [&](const kiln_i18n::Catalog& c) { return c.code == code; });
  float widest = 0;
  // Without a catalog status_width() ignores `widest`, so measuring is skipped.
  if (has_catalog) {
    for (const auto& text : finishing_texts())
      widest = std::max(widest, winui::text_width_font(ctx, list_font(), text).x);
  }
  state.widths[kStatusColumn] = status_width(widest, has_catalog);
}

// Each press decides anew whether the list is active, so the last press of the frame wins.
// Releases are ignored.
void note_activation(Frame& f) {
  for (const tk::Event& e : f.ui.events()) {
    const auto* b = std::get_if<tk::ev::PointerButton>(&e);
    if (!b || !b->pressed) continue;
    const tk::Pos2 p = f.logical(b->pos);
    f.state.active = f.r.contains(p);
  }
}

void scroll_into_view(Frame& f) {
  if (!f.state.scroll_to) return;
  const float r = static_cast<float>(*f.state.scroll_to);
  // The request is used up here; left set, it would pull the list back to this row on every frame.
  f.state.scroll_to.reset();
  const float visible = f.visible_rows();
  // Moves only as far as needed: a row above the view goes to its top, a row below to its bottom.
  // With rows 20 high, 10 visible and no scroll, row 12 ends at 260, so the offset becomes 260 -
  // 200 = 60.
  if (f.state.scroll_y > r * f.h) {
    f.state.scroll_y = r * f.h;
  } else if (r * f.h + f.h > f.state.scroll_y + visible * f.h) {
    f.state.scroll_y = r * f.h + f.h - visible * f.h;
  }
}

void clamp_scroll(Frame& f) {
  const float rows = static_cast<float>(f.rows.size());
  // Zero when all rows fit, which also brings back an offset left over from a longer list.
  const float most = std::max(0.0f, rows - f.visible_rows()) * f.h;
  f.state.scroll_y = std::clamp(f.state.scroll_y, 0.0f, most);
  // Snaps to whole rows: with rows 20 high, an offset of 47 becomes 40.
  f.state.scroll_y = std::round(f.state.scroll_y / f.h) * f.h;
  f.clamp_scroll_x();
}

void scroll_bars(Frame& f) {
  const float rows = static_cast<float>(f.rows.size());
  if (f.vbar) {
    // The vertical bar counts in rows and the horizontal one in pixels, hence the conversion here
    // and back again below.
    float offset = f.state.scroll_y / f.h;
    const tk::Rect bar =
        f.screen({{f.cr + 1 - scrollbar::kThickness, f.rows_top}, {f.cr + 1, f.rows_bottom + 1}});
    if (scrollbar::bar(f.ui, tk::Id::with(f.ui.viewport_id(), "list-vbar"), bar, true, rows,
                       f.visible_rows(), 1, offset)) {
      f.state.scroll_y = std::round(offset) * f.h;
      // The rows were already drawn with the former offset, so another frame is needed to show the
      // new one.
      f.ui.request_repaint();
    }
  }
  if (f.hbar) {
    float offset = f.state.scroll_x;
    const float view = f.columns_right + 1 - f.cl;
    const tk::Rect bar =
        f.screen({{f.cl, f.cb + 1 - scrollbar::kThickness}, {f.columns_right + 1, f.cb + 1}});
    if (scrollbar::bar(f.ui, tk::Id::with(f.ui.viewport_id(), "list-hbar"), bar, false,
                       f.total_width, view, 15, offset)) {
      f.state.scroll_x = std::round(offset);
      f.ui.request_repaint();
    }
  }
  if (f.vbar && f.hbar) {
    const float x = f.cr + 1 - scrollbar::kThickness;
    scrollbar::corner(f.ui, f.mirror_x(x, scrollbar::kThickness), f.cb + 1 - scrollbar::kThickness);
  }
}

void wheel(Frame& f, const tk::Response& area) {
  if (!area.hovered) return;
  f.state.scroll_y += winui::wheel_rows(f.ui, f.h, f.visible_rows()) * f.h;
  for (const tk::Event& e : f.ui.events()) {
    const auto* w = std::get_if<tk::ev::Wheel>(&e);
    if (!w || w->delta.x == 0) continue;
    // Deltas in points move the list one to one; other units count 15 pixels a step, the same step
    // the horizontal bar gets.
    const float step = w->unit == tk::WheelUnit::Points ? 1.0f : 15.0f;
    // Mirroring flips the sideways direction. The result may be out of range until clamp_scroll()
    // runs.
    f.state.scroll_x -= (f.mirrored() ? -w->delta.x : w->delta.x) * step;
  }
}

}  // namespace

Result view(tk::Ui& ui, tk::Rect rect, ListState& state, Rows rows, std::span<const bool> selected,
            std::optional<std::size_t> focus, const StatusLog& status_log) {
  Frame f(ui, rect, state, rows, selected, focus);
  Result out;
  // Copies taken before any step can change the state; the end of the function compares against
  // them.
  const Layout before = state.layout();
  const auto filters_before = state.filters;

  note_activation(f);
  f.paint_frame();
  fit_status(ui.context(), state);
  if (i18n::cjk_code(i18n::code())) {
    widen_cjk(state, [&](std::size_t c) {
      return winui::text_width_font(ui.context(), list_font(), caption(c)).x;
    });
  }

  keyboard(f, out);
  f.measure();
  header(f, out);

  const tk::Response area =
      ui.interact(f.screen(f.rows_rect()), tk::Id::with(ui.viewport_id(), "download-list"),
                  tk::Sense{.click = true, .drag = true});
  out.rows_rect = {{f.cl, f.rows_top}, {f.cr, f.cb}};
  wheel(f, area);
  access_requests(f);
  // Runs after the wheel, so a requested row wins over wheel movement in the same frame. Both can
  // leave the offset out of range, so clamp_scroll() has to follow them and precede draw_rows().
  scroll_into_view(f);
  clamp_scroll(f);
  describe_list(f, area);
  draw_rows(f, area, status_log);
  grid_lines(f);
  filter_box(f);
  column_ghost(f);
  scroll_bars(f);
  pointer(f, area, out);
  // A new sort, filter or layout changes the rows the caller builds: show them at once.
  if (state.layout() != before || state.filters != filters_before) ui.request_repaint();
  return out;
}

}  // namespace skerrydownloadmanager::list

// The column header: sorting by a click, resizing by an edge, fitting by a double click on an
// edge, moving a column by its caption, the funnels and the column menu.
#include <algorithm>
#include <cmath>

#include "frame.hpp"
#include "skerrydownloadmanager/i18n/i18n.hpp"
#include "skerrydownloadmanager/winui/surface.hpp"
#include "skerrydownloadmanager/winui/wrap.hpp"

namespace skerrydownloadmanager::list {
namespace {

using Kind = HeaderDrag::Kind;
using palette::Colour;
using palette::Role;

// The width kept free at a caption's right end: 18 where the sort arrow stands, otherwise 4.
float arrow_room(const Frame& f, std::size_t column) {
  return f.state.sort && f.state.sort->first == column ? 18.0f : 4.0f;
}

}  // namespace

tk::Rect funnel_rect(const Frame& f, const Span& s) {
  const float room = arrow_room(f, s.column);
  // For a column from 100 to 199 the funnel spans 183 to 195, or 169 to 181 when sorted. In a very
  // narrow column the left side stops 2 inside the column instead of reaching into its neighbour.
  return {{std::max(s.left + 2, s.right - room - 12), f.ct + 6}, {s.right - room, f.ct + f.H - 6}};
}

namespace {

bool in(const tk::Rect& r, tk::Pos2 p) {
  return p.x >= r.min.x && p.x <= r.max.x && p.y >= r.min.y && p.y <= r.max.y;
}

// Alpha is scaled together with the colour channels; each result is rounded and limited before it
// is narrowed to a byte.
Colour faded(Colour c, float strength) {
  auto scale = [&](std::uint8_t v) {
    return static_cast<std::uint8_t>(std::clamp(std::round(v * strength), 0.0f, 255.0f));
  };
  return {scale(c.r), scale(c.g), scale(c.b), scale(c.a)};
}

void toggle_filter_box(Frame& f, const Span& s) {
  // A second click on the same column's funnel closes the box, while a click on another column's
  // funnel replaces it.
  if (f.state.filter_popup && f.state.filter_popup->column == s.column) {
    f.state.filter_popup.reset();
    return;
  }
  const tk::Rect fr = funnel_rect(f, s);
  // The box opens under the funnel, but its left side stays at least 230 short of the control's
  // right edge.
  f.state.filter_popup = FilterPopup{s.column, std::min(fr.min.x, f.r.max.x - 230), f.ct + f.H};
  f.box_opened = true;
  f.state.popup_scroll_x = f.state.scroll_x;
}

void fit(Frame& f, std::size_t column) {
  f.state.widths[column] = fit_width(f.ui.context(), column, f.rows);
  // A width set by the user ends the automatic fit of the status column; dragging its edge does
  // the same.
  if (column == kStatusColumn) f.state.status_fits = false;
  // Dropping the drag keeps the release that follows from being taken for a press on the caption.
  f.state.header_drag = {};
}

// Turns the header's response into state changes in a fixed order: start a drag, follow it, fit on
// a double click, then settle the release. The spans are rebuilt after a resize or a move so that
// the later tests and the drawing of this frame agree with the new layout.
void interact(Frame& f, const tk::Response& r, Result& out) {
  ListState& st = f.state;
  const auto p = f.pointer();
  if (r.hovered && p && edge_at(f.spans, p->x)) f.ui.set_cursor(tk::Cursor::ResizeHorizontal);

  if (r.drag_started && r.press_origin) {
    // The place of the press decides what was grabbed, since the pointer may have travelled before
    // the drag was reported. Edges are tried before captions because an edge also borders on a
    // column.
    const float x = f.logical(*r.press_origin).x;
    st.header_drag = {};
    if (const auto e = edge_at(f.spans, x)) {
      const std::size_t c = f.spans[*e].column;
      // The meaning of a and b depends on the kind. Here a is the starting width and b the press
      // position; for a pressed caption a is the column's left side.
      st.header_drag = {Kind::resizing, c, st.widths[c], x};
    } else if (const auto i = span_at(f.spans, x)) {
      st.header_drag = {Kind::pressed, f.spans[*i].column, f.spans[*i].left, x};
    }
  }
  HeaderDrag& d = st.header_drag;
  if (r.dragged && p) {
    if (d.kind == Kind::resizing) {
      f.ui.set_cursor(tk::Cursor::ResizeHorizontal);
      // Measured from the start of the drag, so rounding does not build up: a width of 120 pressed
      // at 300 becomes 145 with the pointer at 325.
      st.widths[d.column] = std::max(kLeastWidth, std::round(d.a + p->x - d.b));
      if (d.column == kStatusColumn) st.status_fits = false;
      f.spans = spans(st, f.cl);
    } else if (d.kind == Kind::pressed && std::abs(p->x - d.b) >= 5) {
      // After 5 units of travel the press becomes a move, and a now holds the grip's distance from
      // the column's left side: pressed at 230 in a column starting at 200, it is 30. The right
      // side is evaluated before d is overwritten.
      d = {Kind::moving, d.column, d.b - d.a, 0};
    }
  }

  const bool on_edge = p && edge_at(f.spans, p->x);
  if (r.double_clicked && on_edge) fit(f, f.spans[*edge_at(f.spans, p->x)].column);

  bool click = r.clicked;
  if (r.drag_stopped) {
    if (d.kind == Kind::moving && p) {
      // The drop place is found with the spans as they were during the drag; only then are they
      // rebuilt in the new order.
      st.order = moved_order(st, f.spans, d.column, drop_x(f.spans, p->x));
      f.spans = spans(st, f.cl);
    }
    // A press that never moved far enough to move the column is a click.
    click = click || d.kind == Kind::pressed;
    d = {};
  }
  // A click on an edge belongs to resizing and fitting; it never sorts.
  if (click && p && !on_edge && !r.double_clicked) {
    bool funnel_hit = false;
    // Funnels are tested before captions, since each lies inside its column and a hit there must
    // not sort.
    for (const Span& s : f.spans) {
      if (in(funnel_rect(f, s), *p)) {
        toggle_filter_box(f, s);
        funnel_hit = true;
        break;
      }
    }
    if (!funnel_hit) {
      if (const auto i = span_at(f.spans, p->x)) st.sort = next_sort(st.sort, f.spans[*i].column);
    }
  }
  if (r.secondary_clicked && r.pointer_pos) out.header_menu = *r.pointer_pos;
}

void draw(Frame& f, tk::Response& r) {
  const ListState& st = f.state;
  const auto p = f.pointer();
  f.fill(f.cl, f.ct, f.columns_right, f.ct + f.H - 1, Role::header);
  const bool dragging = st.header_drag.kind != Kind::none;
  const Colour hot = f.colours[Role::subtle_hot];
  const Colour pressed = f.colours[Role::subtle_pressed];
  std::string tip;
  for (const Span& s : f.spans) {
    if (s.right < f.cl || s.left > f.columns_right) continue;
    const tk::Rect cell{{std::max(s.left, f.cl), f.ct},
                        {std::min(s.right, f.columns_right) + 1, f.ct + f.H}};
    // Nothing lights up while a column is being resized, pressed or moved.
    const bool is_hot = p && r.hovered && !dragging && p->x >= s.left && p->x <= s.right;
    const bool is_pressed = is_hot && r.pointer_down;
    const bool sorted = st.sort && st.sort->first == s.column;
    std::optional<Colour> state_fill;
    if (is_pressed) {
      state_fill = pressed;
    } else if (is_hot) {
      state_fill = hot;
    }
    if (sorted || state_fill) {
      // A hover or press colour wins over the sorted one. The fill stops one short of the right
      // side, which belongs to the separator.
      f.fill(cell.min.x, f.ct, std::min(s.right - 1, f.columns_right), f.ct + f.H - 1,
             state_fill.value_or(f.colours[Role::header_sorted]));
    }
    if (sorted) {
      const float x = s.right - 9;
      for (int i = 0; i < 4; ++i) {
        const float y = f.ct + std::floor(f.H * 0.5f) - 2 + (st.sort->second ? i : 3 - i);
        f.fill(x - i, y, x + i, y, Role::header_sort_arrow);
      }
    }
    if (s.right <= f.columns_right)
      f.fill(s.right, f.ct, s.right, f.ct + f.H - 1, Role::header_sep);

    const float width = s.right - s.left + 1;
    const bool filtered = st.filters[s.column].has_value();
    const bool box_open = st.filter_popup && st.filter_popup->column == s.column;
    const tk::Rect fr = funnel_rect(f, s);
    const float centre = std::round((fr.min.x + fr.max.x) * 0.5f);
    // Width the caption gives up: 14 for the arrow and 14 for the funnel where the column is at
    // least 44 wide. A sorted column 120 wide leaves 120 - 10 - 28 = 82 for the text. Narrower
    // columns reserve nothing for the funnel and show it only when hovered, filtered or open.
    float room = sorted ? 14.0f : 0.0f;
    if (width >= 44) {
      const Colour c = filtered               ? f.colours[Role::accent]
                       : (is_hot || box_open) ? f.colours[Role::header_sort_arrow]
                                              : faded(f.colours[Role::header_sort_arrow], 0.45f);
      funnel(f, fr.min.y, centre, c);
      room += 14;
    } else if (filtered || box_open || is_hot) {
      // Hides the caption beneath the funnel.
      const tk::Rect under = f.screen({{fr.min.x, fr.min.y}, {fr.max.x + 1, fr.max.y + 1}});
      const float radius =
          std::clamp(std::round(winui::look().theme->sizes[palette::Size::radius]), 0.0f, 255.0f);
      if (ImDrawList* list = f.ui.painter(f.ui.layer())) {
        list->AddRectFilled({under.min.x, under.min.y}, {under.max.x, under.max.y},
                            winui::draw_colour(f.colours[Role::header]), radius);
      }
      funnel(f, fr.min.y, centre,
             filtered ? f.colours[Role::accent] : f.colours[Role::header_sort_arrow]);
    }

    const std::string_view full = caption(s.column);
    const std::string shown =
        winui::ellipsize(f.ui.context(), list_font(), full, width - 10 - room);
    auto painter = f.painter(cell);
    ImDrawList* list = f.ui.painter(painter.layer);
    if (list) {
      // Intersected with the clip already in force, and popped right after the caption so that the
      // next column is not cut by it.
      list->PushClipRect({painter.clip.min.x, painter.clip.min.y},
                         {painter.clip.max.x, painter.clip.max.y}, true);
    }
    winui::text_font(painter, list_font(), s.left + 6, f.ct + 15, shown, f.colours[Role::text]);
    if (list) list->PopClipRect();
    if (is_hot) {
      // Column 1 shows its other caption form as a tip at all times; the rest show a tip only when
      // the caption was shortened.
      if (s.column == 1) {
        tip = std::string(caption(1, true));
      } else if (shown != full) {
        tip = std::string(full);
      }
    }
  }
  if (!tip.empty()) f.ui.hover_text(r, tip);
}

}  // namespace

void funnel(Frame& f, float t, float c, Colour colour) {
  ImDrawList* list = f.ui.painter(f.ui.layer());
  if (!list) return;
  // These corners go straight to the draw list, so they are mirrored here; the stem below goes
  // through fill, which takes logical positions.
  auto at = [&](float x, float y) { return ImVec2(f.axis ? *f.axis - x : x, y); };
  const ImU32 col = winui::draw_colour(colour);
  list->AddQuadFilled(at(c - 5, t + 1), at(c + 5, t + 1), at(c + 1, t + 6), at(c - 1, t + 6), col);
  f.fill(c - 1, t + 6, c, t + 11, colour);
}

float fit_width(tk::Context& ctx, std::size_t column, Rows rows) {
  // These two columns draw an icon and a badge instead of plain cell text, so they keep their
  // default widths.
  if (column == 1 || column == 9) return kDefaultWidths[column];
  const float caption_width = winui::text_width_font(ctx, list_font(), caption(column)).x;
  float widest = 0;
  // The first column needs 16 more for the file icon before its text.
  const float pad = column == 0 ? 30.0f : 14.0f;
  for (const Row* shown : rows) {
    const Row& row = *shown;
    const std::string text = cell_text(column, row.cells[column]);
    widest = std::max(widest, winui::text_width_font(ctx, list_font(), text).x + pad);
  }
  // A widest cell of 90.4 plus 14 against a caption of 50 plus 30 gives 105. Without rows the
  // caption alone decides, and the result never falls below kLeastWidth.
  return std::max(kLeastWidth, std::ceil(std::max(widest, caption_width + 30)));
}

void header(Frame& f, Result& out) {
  const tk::Rect band{{f.cl, f.ct}, {f.columns_right + 2, f.ct + f.H}};
  tk::Response r = f.ui.interact(f.screen(band), tk::Id::with(f.ui.viewport_id(), "list-header"),
                                 tk::Sense{.click = true, .drag = true});
  // Input comes first, so the header is drawn with the widths, order and sorting this frame has
  // just set.
  interact(f, r, out);
  draw(f, r);
}

}  // namespace skerrydownloadmanager::list

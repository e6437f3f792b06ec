// The rows' area: screen-reader nodes, rows and cells with their icons and badges, tooltips,
// grid lines and the ghost of a column being moved.
#include <algorithm>
#include <cmath>
#include <memory>

#include "frame.hpp"
#include "jvr_toolkit/images.hpp"
#include "skerrydownloadmanager/chrome/shell_icons.hpp"
#include "skerrydownloadmanager/fileicons/paint.hpp"
#include "skerrydownloadmanager/i18n/i18n.hpp"
#include "skerrydownloadmanager/winui/focus.hpp"
#include "skerrydownloadmanager/winui/surface.hpp"
#include "skerrydownloadmanager/winui/wrap.hpp"

namespace skerrydownloadmanager::list {
namespace {

using palette::Colour;
using palette::Role;

// The most rows described to screen readers in one frame, which bounds the work on long lists.
// Requests are matched over the same window as the nodes are made.
constexpr std::size_t kReach = 300;

tk::Images& images(tk::Context& ctx) {
  static std::unique_ptr<tk::Images> shared;
  static tk::Context* owner = nullptr;
  // The image store is bound to one context, so it is built on first use and again when another
  // context asks.
  if (!shared || owner != &ctx) {
    shared = std::make_unique<tk::Images>(ctx);
    owner = &ctx;
  }
  return *shared;
}

std::size_t first_visible(const Frame& f) {
  // The lower limit keeps a negative scroll offset from reaching the unsigned cast.
  return static_cast<std::size_t>(std::max(0.0f, std::round(f.state.scroll_y / f.h)));
}

// Narrows the clip already in force, and each call needs its unclip. Both test for the same draw
// list, so the pair stays balanced when there is none.
void clip(const Frame& f, tk::Rect logical) {
  const tk::Rect s = f.screen(logical);
  if (ImDrawList* list = f.ui.painter(f.ui.layer()))
    list->PushClipRect({s.min.x, s.min.y}, {s.max.x, s.max.y}, true);
}
void unclip(const Frame& f) {
  if (ImDrawList* list = f.ui.painter(f.ui.layer())) list->PopClipRect();
}

Colour text_colour(const Frame& f, const Row& row, std::size_t column, bool selected) {
  const bool highlighted = selected && f.state.active;
  // The selection's text colour takes precedence over the error colour; a selected row in an
  // inactive list still shows its error.
  if (highlighted) return f.colours[Role::selection_text];
  if (row.status_kind == "Error" && (column == 3 || column == 7)) return f.colours[Role::error];
  return f.colours[Role::text];
}

// The badge of the Source column.
void chip(Frame& f, const Span& s, float top, const Row& row) {
  const std::string_view word = row.cells[9];
  // The stored word is compared untranslated; only the text shown goes through the translation.
  const bool torrent = word == "Torrent";
  const std::string text =
      winui::ellipsize(f.ui.context(), list_font(), i18n::t(word), s.right - s.left + 1 - 20);
  const float tw = std::round(winui::text_width_font(f.ui.context(), list_font(), text).x);
  const float left = s.left + 5;
  // The badge is the text plus 6 on either side, with 2 left free above and below. The radius is
  // half its height, so the ends are round: a row 24 high gives a badge of 20 and a radius of 10.
  const tk::Rect pill = f.screen({{left, top + 2}, {left + tw + 12, top + f.h - 2}});
  const float radius = std::clamp(std::round((f.h - 4) * 0.5f), 0.0f, 255.0f);
  if (ImDrawList* list = f.ui.painter(f.ui.layer())) {
    list->AddRectFilled(
        {pill.min.x, pill.min.y}, {pill.max.x, pill.max.y},
        winui::draw_colour(f.colours[torrent ? Role::chip_torrent : Role::chip_web]), radius);
  }
  auto p = f.painter({{s.left, top}, {s.right + 1, top + f.h}});
  winui::text_font(p, list_font(), left + 6, top + 12, text, f.colours[Role::chip_text]);
}

void focus_dots(Frame& f, float top, bool selected) {
  const Colour c = selected ? f.colours[Role::selection_focus] : f.colours[Role::text];
  for (float x = f.cl; x <= f.columns_right; x += 2) {
    winui::px_l(f.ui, x, top, c);
    // The dots end at h - 2 because the row's last line, h - 1, holds the grid line.
    winui::px_l(f.ui, x, top + f.h - 2, c);
  }
  for (float y = top; y <= top + f.h - 2; y += 2) {
    winui::px_l(f.ui, f.cl, y, c);
    winui::px_l(f.ui, f.columns_right, y, c);
  }
}

void row_node(Frame& f, std::size_t i) {
  const float top = f.rows_top + static_cast<float>(i) * f.h - f.state.scroll_y;
  const tk::Rect rect = f.screen({{f.cl, top}, {f.cr + 1, top + f.h}});
  const float ppp = f.ui.info().pixels_per_point;
  tk::AccessNode& node = f.ui.access().node(row_id(f.ui, i), rect);
  // The list box gets these nodes as its options. Name, selection and position come from the
  // current rows, so the tree is filled anew by each frame that describes the list.
  node.role = tk::Role::list_box_option;
  node.label = row_name(*f.rows[i]);
  node.selected = f.is_selected(i);
  node.position_in_set = static_cast<std::uint32_t>(i);
  node.set_size = static_cast<std::uint32_t>(f.rows.size());
  // The node's rectangle is in physical pixels: at 1.5 pixels per point, an edge at 20 becomes 30.
  node.rect = {{rect.min.x * ppp, rect.min.y * ppp}, {rect.max.x * ppp, rect.max.y * ppp}};
}

}  // namespace

void access_requests(Frame& f) {
  const std::size_t n = f.rows.size();
  const std::size_t start =
      reach_start(n, first_visible(f), static_cast<std::size_t>(f.visible_rows()), kReach);
  for (const tk::Event& e : f.ui.events()) {
    const auto* a = std::get_if<tk::ev::Accessibility>(&e);
    // Only focus requests matter here. The target is an id and not an index, so it is compared
    // with the id of each row in the window; a match merely asks for that row to be scrolled to.
    if (!a || a->action != tk::ev::Action::Focus) continue;
    for (std::size_t i = start; i < std::min(n, start + kReach); ++i) {
      if (row_id(f.ui, i) == a->target) f.state.scroll_to = i;
    }
  }
}

void describe_list(Frame& f, const tk::Response& area) {
  tk::AccessNode& list =
      f.ui.describe(area, {.role = tk::Role::list_box, .label = std::string(i18n::t("Downloads"))});
  // Tells screen readers which option is current while the list itself remains the focused node.
  if (f.focus) list.active_descendant = row_id(f.ui, *f.focus);
  // The list keeps the keys by its own flag, not the toolkit's focus: without this the window
  // would have no focused node while the arrows move the selection.
  list.focused = f.has_keys();
  const std::size_t n = f.rows.size();
  const std::size_t start =
      reach_start(n, first_visible(f), static_cast<std::size_t>(f.visible_rows()), kReach);
  // Nodes made until the matching pop become children of the list.
  f.ui.access().push_parent(area.id);
  for (std::size_t i = start; i < std::min(n, start + kReach); ++i)
    row_node(f, i);
  f.ui.access().pop_parent();
}

void draw_rows(Frame& f, const tk::Response& area, const StatusLog& status_log) {
  const auto p = f.pointer();
  std::string tip;
  clip(f, {{f.cl, f.rows_top}, {f.cr + 1, f.rows_bottom + 1}});
  // Starts at the first row in view and stops at the first one below the area, so the cost depends
  // on the visible rows and not on the length of the list.
  for (std::size_t i = first_visible(f); i < f.rows.size(); ++i) {
    const float top = f.rows_top + static_cast<float>(i) * f.h - f.state.scroll_y;
    if (top > f.rows_bottom) break;
    const Row& row = *f.rows[i];
    const bool selected = f.is_selected(i);
    if (selected) {
      f.fill(f.cl, top, f.columns_right, top + f.h - 2,
             f.state.active ? Role::selection : Role::selection_inactive);
    }
    // The dotted outline needs an active list and a user working by keyboard, so mouse users do
    // not see it.
    if (f.focus == i && f.state.active && winui::keyboard_in_use(f.ui))
      focus_dots(f, top, selected);
    for (const Span& s : f.spans) {
      if (s.right < f.cl || s.left > f.columns_right) continue;
      const tk::Rect cell{{std::max(s.left, f.cl), top},
                          {std::min(s.right, f.columns_right) + 1, top + f.h}};
      clip(f, cell);
      float text_left = s.left + 6;
      bool cut = false;
      std::string full;
      if (s.column == 0) {
        fileicons::paint_at(f.ui, images(f.ui.context()), fileicons::What::file(row.cells[0]),
                            s.left + 4, top + 2, 16, f.axis);
        // The icon starts at 4 and is 16 wide, and 2 more separate it from the text.
        text_left = s.left + 22;
      }
      if (s.column == 1) {
        // This column has no text: a queued row gets an icon and other rows leave it blank.
        if (row.queued)
          if (const auto stack = chrome::silk("page_white_stack"))
            chrome::paint_image(f.ui, images(f.ui.context()), *stack,
                                f.screen({{s.left + 2, top + 2}, {s.left + 18, top + 18}}));
      } else if (s.column == 9) {
        chip(f, s, top, row);
      } else {
        full = cell_text(s.column, row.cells[s.column]);
        const std::string shown =
            winui::ellipsize(f.ui.context(), list_font(), full, s.right - text_left - 3);
        // Remembered so that the tooltip shows the full text only where the cell could not.
        cut = shown != full;
        auto painter = f.painter(cell);
        winui::text_font(painter, list_font(), text_left, top + 12, shown,
                         text_colour(f, row, s.column, selected));
      }
      unclip(f);
      // Both the cell and the pointer are logical here, so the test also holds on a mirrored
      // surface.
      if (p && area.hovered && cell.contains(*p)) {
        // The log is fetched only for the status cell under the pointer, and the callback may be
        // absent. Detail and log are joined by a line break when both exist; if neither does, a
        // shortened status still shows its full text.
        std::string log = s.column == 3 && status_log ? status_log(i) : std::string();
        if (s.column == 3 && (row.status_detail || !log.empty())) {
          tip = row.status_detail.value_or("");
          if (!log.empty()) tip += tip.empty() ? log : "\n" + log;
        } else if (cut) {
          tip = full;
        }
      }
    }
    f.fill(f.cl, top + f.h - 1, f.columns_right, top + f.h - 1, Role::grid);
  }
  unclip(f);
  if (!tip.empty()) {
    // The area is const and hover_text is handed a response, so a copy is used. This waits until
    // the rows' clip is popped.
    tk::Response r = area;
    f.ui.hover_text(r, tip);
  }
}

void grid_lines(Frame& f) {
  if (f.rows.empty()) return;
  for (const Span& s : f.spans) {
    if (s.right < f.cl || s.right > f.columns_right) continue;
    // Runs down the whole rows' area, below the last row as well; an empty list gets no lines.
    f.fill(s.right, f.rows_top, s.right, f.rows_bottom, Role::list_grid);
  }
}

void column_ghost(Frame& f) {
  const HeaderDrag& d = f.state.header_drag;
  if (d.kind != HeaderDrag::Kind::moving) return;
  const auto p = f.pointer();
  if (!p) return;
  const tk::Layer before = f.ui.layer();
  // Raised so that the ghost lies above the header and rows. The previous layer is put back at the
  // end, or later steps would draw on this one.
  f.ui.set_layer(tk::Layer::Foreground);
  // Subtracting the grip's offset keeps the ghost under the pointer at the point where the caption
  // was grabbed.
  const float left = p->x - d.a;
  const float width = f.state.widths[d.column];
  f.fill(left, f.ct, left + width - 1, f.ct + f.H - 1, Role::list_drag_ghost);
  auto painter = f.painter({{left, f.ct}, {left + width, f.ct + f.H}});
  winui::text_font(painter, list_font(), left + 6, f.ct + 15, caption(d.column),
                   f.colours[Role::text]);
  // The same calculation the header uses on release, so the two-pixel marker stands where the
  // column will land.
  const float drop = drop_x(f.spans, p->x);
  f.fill(drop - 1, f.ct, drop, f.ct + f.H - 1, Role::accent);
  f.ui.set_layer(before);
}

}  // namespace skerrydownloadmanager::list

#pragma once
// What one frame of the list control derives from its rectangle and state, shared by its
// steps: the inner geometry, the scroll bars' presence, the spans and the mirroring.

#include <optional>
#include <span>
#include <vector>

#include "skerrydownloadmanager/list/spans.hpp"
#include "skerrydownloadmanager/list/view.hpp"
#include "skerrydownloadmanager/winui/look.hpp"
#include "skerrydownloadmanager/winui/painter.hpp"
#include "skerrydownloadmanager/winui/text.hpp"

namespace skerrydownloadmanager::list {

winui::Font list_font();

struct Frame {
  using Role = palette::Role;

  Frame(tk::Ui& ui, tk::Rect rect, ListState& state, Rows rows, std::span<const bool> selected,
        std::optional<std::size_t> focus);

  tk::Ui& ui;
  tk::Rect r;
  ListState& state;
  Rows rows;
  std::span<const bool> selected;
  std::optional<std::size_t> focus;
  std::optional<float> axis;  // the mirror sum of a right-to-left surface
  const palette::Palette& colours;

  float cl = 0, ct = 0, cr = 0, cb = 0;  // content edges, inclusive
  float ch = 0;                          // content height
  float H = 0, h = 0;                    // header and row heights
  float total_width = 0;
  bool vbar = false, hbar = false;
  float columns_right = 0;
  float rows_top = 0, rows_bottom = 0;  // inclusive
  float rows_height = 0;
  std::vector<Span> spans;
  bool box_opened = false;  // by a funnel click of this frame

  // Scroll bars, the scroll_x clamp and the spans.
  void measure();
  void clamp_scroll_x();
  float visible_rows() const;
  tk::Rect rows_rect() const { return {{cl, rows_top}, {cr + 1, cb + 1}}; }
  bool is_selected(std::size_t row) const { return row < selected.size() && selected[row]; }
  bool mirrored() const { return axis.has_value(); }
  // Another control of the window has the keyboard.
  bool keys_elsewhere() const;
  // The list reads the keys: it was the last clicked or tabbed to, no popup is up and no
  // other control holds the keyboard. Screen readers see it focused then.
  bool has_keys() const { return state.active && !state.keys_off && !keys_elsewhere(); }

  // Logical and screen positions and rectangles.
  tk::Pos2 logical(tk::Pos2 p) const { return axis ? tk::Pos2{*axis - p.x, p.y} : p; }
  tk::Rect screen(tk::Rect l) const {
    return axis ? tk::Rect{{*axis - l.max.x, l.min.y}, {*axis - l.min.x, l.max.y}} : l;
  }
  float mirror_x(float x, float width) const { return axis ? *axis - x - width : x; }
  std::optional<tk::Pos2> pointer() const;
  // The row under a logical point of the rows' area.
  std::optional<std::size_t> row_at(tk::Pos2 p) const;

  winui::Painter painter(tk::Rect clip_logical) const;
  void fill(float x0, float y0, float x1, float y1, Role role) const;
  void fill(float x0, float y0, float x1, float y1, palette::Colour c) const;
  void paint_frame();
};

// Each-frame steps, in the order `view` runs them.
void keyboard(Frame& f, Result& out);
void header(Frame& f, Result& out);
void access_requests(Frame& f);
void describe_list(Frame& f, const tk::Response& area);
void draw_rows(Frame& f, const tk::Response& area, const StatusLog& status_log);
void grid_lines(Frame& f);
void filter_box(Frame& f);
void column_ghost(Frame& f);
void pointer(Frame& f, const tk::Response& area, Result& out);

// Where a span's funnel lies (logical).
tk::Rect funnel_rect(const Frame& f, const Span& s);
// The funnel in a rectangle with top t and centre c (logical).
void funnel(Frame& f, float t, float c, palette::Colour colour);
// The box's rectangle while one is open (logical).
std::optional<tk::Rect> filter_box_rect(const Frame& f);
// The width a column's contents and caption need.
float fit_width(tk::Context& ctx, std::size_t column, Rows rows);

tk::Id row_id(tk::Ui& ui, std::size_t row);

}  // namespace skerrydownloadmanager::list

/*
 * Builds the rows of the category tree from the application's state and draws them as a scrolling
 * pane that answers with an action. tree_rows flattens the open branches into one list, and
 * drawing, key steps and actions all refer to rows by their index in it, so an action must be
 * resolved against the list that was drawn. categories changes neither the rows nor the
 * application: it reports what was asked, and the caller opens branches or changes the view before
 * the next frame. What it keeps between frames is the scroll offset, in the UI's memory.
 * fitting_width repeats the pane's geometry to find a width that shows every label.
 */
#include "tree.hpp"

#include <imgui.h>

#include <algorithm>
#include <array>
#include <cmath>

#include "marks.hpp"
#include "skerrydownloadmanager/app/app.hpp"
#include "skerrydownloadmanager/chrome/menu.hpp"
#include "skerrydownloadmanager/chrome/shell_icons.hpp"
#include "skerrydownloadmanager/i18n/i18n.hpp"
#include "skerrydownloadmanager/theme/current.hpp"
#include "skerrydownloadmanager/themeicons/paint.hpp"
#include "skerrydownloadmanager/winui/focus.hpp"
#include "skerrydownloadmanager/winui/scroll_bar.hpp"
#include "skerrydownloadmanager/winui/strokes.hpp"
#include "skerrydownloadmanager/winui/surface.hpp"
#include "skerrydownloadmanager/winui/text.hpp"
#include "skerrydownloadmanager/winui/wheel.hpp"
#include "skerrydownloadmanager/winui/window_painter.hpp"
#include "skerrydownloadmanager/winui/wrap.hpp"

namespace skerrydownloadmanager::mainwindow {
namespace {

using palette::Role;
using winui::fill_l;
using winui::px_l;

// The row height in pixels. It is even, which keeps the dotted lines in step from row to row.
constexpr float kRow = 16;
constexpr float kScrollBarThickness = scrollbar::kThickness;

// Chevron coverage, one row per line; 0 is not drawn.
constexpr std::array<std::array<std::uint8_t, 9>, 6> kDown = {{
    {0xEC, 0xAD, 0x23, 0, 0, 0, 0x21, 0xA3, 0xEC},
    {0xA3, 0xFF, 0xB0, 0x23, 0, 0x21, 0xA4, 0xFF, 0xA3},
    {0x21, 0xA4, 0xFF, 0xA8, 0x22, 0xA4, 0xFF, 0xA4, 0x21},
    {0, 0x21, 0xA4, 0xFF, 0xDB, 0xFF, 0xA4, 0x21, 0},
    {0, 0, 0x21, 0xA4, 0xFF, 0xA4, 0x21, 0, 0},
    {0, 0, 0, 0x21, 0x53, 0x21, 0, 0, 0},
}};
constexpr std::array<std::array<std::uint8_t, 6>, 9> kRight = {{
    {0xC9, 0x95, 0x23, 0, 0, 0},
    {0x8D, 0xD9, 0x97, 0x23, 0, 0},
    {0x21, 0x8D, 0xD9, 0x97, 0x23, 0},
    {0, 0x21, 0x8D, 0xD9, 0x97, 0x22},
    {0, 0, 0x22, 0xBB, 0xD9, 0x4A},
    {0, 0x21, 0x8D, 0xD9, 0x8D, 0x21},
    {0x21, 0x8D, 0xD9, 0x8D, 0x21, 0},
    {0x8D, 0xD9, 0x8D, 0x21, 0, 0},
    {0xC9, 0x8D, 0x21, 0, 0, 0},
}};

// Reads 0xRRGGBB and makes it opaque: 0x4B63A7 gives 75, 99, 167.
palette::Colour rgb(std::uint32_t v) {
  return palette::Colour{static_cast<std::uint8_t>(v >> 16), static_cast<std::uint8_t>(v >> 8),
                         static_cast<std::uint8_t>(v), 255};
}

// t must lie in 0 to 1, or the cast could overflow. The bytes are promoted to int, so a falling
// channel works too: 200 to 100 at 0.25 gives 175.
palette::Colour blend(palette::Colour from, palette::Colour to, float t) {
  auto mix = [t](std::uint8_t a, std::uint8_t b) {
    return static_cast<std::uint8_t>(std::lround(a + (b - a) * t));
  };
  return {mix(from.r, to.r), mix(from.g, to.g), mix(from.b, to.b), mix(from.a, to.a)};
}

// Names that users can give, such as those of queues, have translate off, so that one which
// happens to equal a translation key is shown as typed.
std::string shown_label(const TreeRow& row) {
  return row.translate ? std::string(i18n::t(row.label)) : row.label;
}

// Dots every other pixel, on even offsets from `from`.
void dotted_column(tk::Ui& ui, float x, float y0, float y1, float from, palette::Colour c) {
  for (float y = y0; y <= y1; ++y)
    if (std::fmod(y - from, 2) == 0) px_l(ui, x, y, c);
}
void dotted_row(tk::Ui& ui, float x0, float x1, float y, palette::Colour c) {
  for (float x = x0; x <= x1; x += 2)
    px_l(ui, x, y, c);
}

// Draws in one of two styles, chosen by the palette. Chevron coverage is mapped from 32..255 to
// 0..1 between the background and the expander colour, so 0xA4 (164) gives 132 / 223, about 0.59.
// The classic box is nine pixels square and replaces whatever lies under it, dotted lines
// included, so it has to be drawn after them.
void expander(tk::Ui& ui, const palette::Palette& pal, float origin, float y, bool expanded) {
  if (pal.tree_chevrons) {
    const float x = expanded ? origin + 14 : origin + 16;
    const float top = expanded ? y + 5 : y + 4;
    const int w = expanded ? 9 : 6;
    const int h = expanded ? 6 : 9;
    for (int r = 0; r < h; ++r)
      for (int c = 0; c < w; ++c)
        if (const std::uint8_t v = chevron_coverage(expanded, c, r))
          px_l(ui, x + c, top + r,
               blend(pal[Role::tree], pal[Role::tree_expander],
                     std::clamp((v - 32) / 223.0F, 0.0F, 1.0F)));
    return;
  }
  for (int r = 0; r < 9; ++r)
    for (int c = 0; c < 9; ++c)
      px_l(ui, origin + 15 + c, y + 4 + r, rgb(classic_expander_pixel(expanded, c, r)));
}

// The built-in image and the icon-set key of a category's row, by the category's tag; the
// user's own categories take the last.
constexpr std::array<std::pair<std::string_view, std::string_view>, 8> kCategoryIcons = {{
    {"page_white", "cat-documents"},
    {"page_white_zip", "cat-compressed"},
    {"page_white", "cat-documents"},
    {"music", "cat-music"},
    {"application_xp", "cat-programs"},
    {"film", "cat-video"},
    {"folder_link", "cat-torrents"},
    {"folder", "cat-folder"},
}};

// A built-in image, or for "tick" the icon set's check badge when it has one.
void paint_badge(tk::Ui& ui, tk::Images& images, std::string_view name, tk::Rect rect) {
  // If the icon set has no such badge, paint() returns false and the built-in image is used
  // instead.
  if (name == "tick" && themeicons::paint(ui, images, "misc-emblem-ok", rect)) return;
  if (const auto source = chrome::silk(name)) chrome::paint_image(ui, images, *source, rect);
}

// Kept from frame to frame under the "tree-scroll" id. Both values are rounded before use, so rows
// start at whole row steps.
struct Scroll {
  float rows = 0;  // vertical offset in rows
  float x = 0;     // horizontal offset in points
};

}  // namespace

// Emits each branch's row first and its children right after it at depth 1, and leaves out the
// children of a closed branch. The line drawing depends on this order.
std::vector<TreeRow> tree_rows(const app::App& app) {
  std::vector<TreeRow> out;
  const app::ViewCounts counts(app.list);
  const auto count_of = [&](const app::View& v) -> std::optional<std::uint64_t> {
    // A count of zero becomes no count at all, so empty views show just their name.
    const std::uint64_t n = counts.of(v);
    return n == 0 ? std::nullopt : std::optional(n);
  };
  const auto selected = [&](const app::View& v) { return app.list.view == v; };
  const auto branch = [&](std::string_view label, std::string_view key, std::string_view icon,
                          std::string_view badge, std::size_t number,
                          std::optional<app::View> view) {
    // Branches are numbered from 1, while the stored flags start at 0. A number of 0 would wrap
    // round and read outside them.
    const bool open = app.main_window.branches[number - 1];
    TreeRow row{.label = std::string(label),
                .key = key,
                .icon = icon,
                .badge = badge,
                .expander = open ? Expander::Expanded : Expander::Collapsed,
                .view = view,
                .branch = number};
    // The Queues heading has no view: it can't be selected and has no count, and step_row passes
    // over it.
    if (view) {
      row.count = count_of(*view);
      row.selected = selected(*view);
    }
    out.push_back(std::move(row));
    return open;
  };
  const auto children = [&](auto view_of) {
    for (const model::Category& category : model::Category::all()) {
      const app::View v = view_of(category);
      // The category's tag is the index into the icon table. at() throws for a tag beyond the
      // eight entries, so a new tag needs an entry there.
      const auto [icon, key] = kCategoryIcons.at(static_cast<std::size_t>(category.tag()));
      out.push_back(TreeRow{.count = count_of(v),
                            .label = category.shown(),
                            .translate = false,
                            .key = key,
                            .icon = icon,
                            .selected = selected(v),
                            .depth = 1,
                            .view = v});
    }
  };
  using V = app::View;
  if (branch("All Downloads", "cat-all", "folder", {}, 1, V{V::All{}}))
    children([](model::Category c) { return V{V::Cat{c}}; });
  if (branch("Unfinished", "cat-unfinished", "folder_go", {}, 2, V{V::Unfinished{}}))
    children([](model::Category c) { return V{V::Unfinished{c}}; });
  if (branch("Finished", "cat-finished", "folder", "tick", 3, V{V::Finished{}}))
    children([](model::Category c) { return V{V::Finished{c}}; });
  if (branch("Queues", "cat-queues", "folder", "page_white_stack", 4, std::nullopt))
    for (std::size_t i = 0; i < app.list.queues.size(); ++i) {
      // The view holds the queue's position, not its name, so it means another queue once the
      // order changes.
      const V v{V::Queue{i}};
      out.push_back(TreeRow{.label = app.list.queues[i].name,
                            .translate = false,
                            .icon = "page_white_stack",
                            .badge = app.list.queues[i].sync ? "tick" : "",
                            .selected = selected(v),
                            .depth = 1,
                            .view = v});
    }
  return out;
}

// Steps through the rows that have a view; 2 and -2 stand for the last and the first of them. If
// row 3 of five has no view, viewed is {0, 1, 2, 4}, and a step of 1 from row 2 lands on row 4.
// With nothing selected, a step of 1 or -1 goes to the first such row.
std::optional<std::size_t> step_row(const std::vector<TreeRow>& rows, int step) {
  std::vector<std::size_t> viewed;
  std::optional<std::size_t> at;
  for (std::size_t i = 0; i < rows.size(); ++i) {
    if (!rows[i].view) continue;
    if (rows[i].selected) at = viewed.size();
    viewed.push_back(i);
  }
  if (viewed.empty()) return std::nullopt;
  if (step == 2) return viewed.back();
  if (step == -2) return viewed.front();
  if (!at) return viewed.front();
  if (step > 0 && *at + 1 < viewed.size()) return viewed[*at + 1];
  if (step < 0 && *at > 0) return viewed[*at - 1];
  // Already at the end in that direction: no row is returned, so the selection stays put.
  return std::nullopt;
}

// Positions outside the bitmap give 0, so a caller may probe beyond its edges. The two bitmaps
// differ in shape, 9 by 6 and 6 by 9, hence the separate limits.
std::uint8_t chevron_coverage(bool expanded, int column, int row) {
  if (expanded) return row >= 0 && row < 6 && column >= 0 && column < 9 ? kDown[row][column] : 0;
  return row >= 0 && row < 9 && column >= 0 && column < 6 ? kRight[row][column] : 0;
}

// The order of the tests matters: corners before the border, and both strokes before the shaded
// background. At (4, 4) the strokes cross and the horizontal one wins. The upright stroke is left
// out when expanded, which turns the plus into a minus.
std::uint32_t classic_expander_pixel(bool expanded, int column, int row) {
  const bool corner = (column == 0 || column == 8) && (row == 0 || row == 8);
  if (corner) return 0xBABBBC;
  if (column == 0 || column == 8 || row == 0 || row == 8) return 0x919191;
  if (row == 4 && column >= 2 && column <= 6) return 0x4B63A7;
  if (!expanded && column == 4 && row >= 2 && row <= 6) return 0x294272;
  if (row <= 2) return expanded ? 0xFAFBFB : 0xFCFCFC;
  if (row == 3) return 0xFAFBFB;
  if (row == 4) return expanded ? 0xEDEDEC : 0xFAFBFB;
  if (row == 5) return 0xEDEDEC;
  return 0xE3E3E3;
}

namespace {

// The rows' widest line: lines and icon, label, and the count with its gaps.
float tree_content_width(tk::Context& ctx, const std::vector<TreeRow>& rows) {
  const winui::Font font = winui::tahoma();
  float content = 0;
  for (const TreeRow& row : rows) {
    // 62 and 43 are the text offsets 70 and 51 used in drawing, less the 8 px by which the tree
    // area starts right of x0. Change them together.
    float wide = (row.depth == 1 ? 62 : 43) + winui::text_width_font(ctx, font, shown_label(row)).x;
    // The count is drawn 5 px after the label; the other 5 px stay free behind it.
    if (row.count) wide += 10 + winui::text_width_font(ctx, font, chrome::count_text(*row.count)).x;
    content = std::max(content, std::ceil(wide));
  }
  return content;
}

}  // namespace

float fitting_width(tk::Context& ctx, const std::vector<TreeRow>& rows, float top, float bottom) {
  // The tree area lies 5 px inside the pane's width and 22 px inside its height.
  const float area_h = bottom - top - 22;
  // With top 0 and bottom 342 the area is 320 px high: 20 rows fit, and the 21st adds the bar's
  // width. A horizontal bar needs no thought, as a pane of the returned width has room for its
  // content.
  const bool vbar = kRow * static_cast<float>(rows.size()) > area_h;
  return tree_content_width(ctx, rows) + 5 + (vbar ? kScrollBarThickness : 0);
}

// Returns one action at most. Later checks overwrite earlier ones, so keys win over the mouse, and
// a click on a row wins over the close button and the blank area.
std::optional<TreeAction> categories(tk::Ui& ui, tk::Images& images,
                                     const std::vector<TreeRow>& rows, const TreeInput& in) {
  const auto& pal = theme::colors();
  const auto& sizes = theme::current().sizes;
  const winui::Font font = winui::tahoma();
  const float x0 = in.x0, w = in.width, top = in.top, bottom = in.bottom;
  const float left = x0 + 6, right = x0 + 6 + w;
  std::optional<TreeAction> action;
  winui::Painter p = winui::window_painter(ui);

  const std::string caption(i18n::t("Categories"));
  // The caption starts at x0 + 12 and may be w - 27 wide, which ends it 2 px before the close
  // button.
  const std::string cut = winui::ellipsize(ui.context(), font, caption, w - 27);
  const tk::Rect caption_rect =
      winui::text_font(p, font, x0 + 12, top + 13, cut, pal[Role::menu_text]);
  if (cut != caption) winui::full_on_hover(ui, caption_rect, "categories-caption", caption);

  // Close button.
  const tk::Rect close = screen_rect(right - 19, top + 2, right - 3, top + 17);
  tk::Response closing = ui.interact(close, tk::Id::of("cat-close"), tk::Sense::clicks_only());
  if (closing.hovered) {
    const float radius = std::clamp(std::round(sizes[palette::Size::radius_part]), 0.0F, 255.0F);
    winui::fill_round(p, close, radius,
                      pal[closing.pointer_down ? Role::subtle_pressed : Role::subtle_hot]);
  }
  ui.hover_text(closing, i18n::t("Close"));
  winui::text_font(p, winui::Font{"arial-bold", sizes[palette::Size::font_ui_bold]}, right - 15,
                   top + 13, i18n::t("x"), pal[Role::menu_text]);
  ui.describe(closing, {.role = tk::Role::button, .label = std::string(i18n::t("Close"))});
  if (closing.clicked) action = TreeAction{TreeAction::Kind::Close};

  // The tree area and its scrolling.
  const float ax0 = x0 + 8, ay0 = top + 18, ax1 = right - 3, ay1 = bottom - 4;
  fill_l(ui, ax0, ay0, ax1 - 1, ay1 - 1, pal[Role::tree]);
  const float content = tree_content_width(ui.context(), rows);
  const float rows_h = kRow * static_cast<float>(rows.size());
  bool vbar = false, hbar = false;
  // Each bar takes room from the other, so one pass is not enough. With 20 rows in a height of 320
  // no vertical bar is needed at first; if the content is too wide, the horizontal bar lowers the
  // height and the second pass turns the vertical one on.
  for (int pass = 0; pass < 2; ++pass) {
    vbar = rows_h > (ay1 - ay0) - (hbar ? kScrollBarThickness : 0);
    hbar = content > (ax1 - ax0) - (vbar ? kScrollBarThickness : 0);
  }
  const float view_w = (ax1 - ax0) - (vbar ? kScrollBarThickness : 0);
  const float view_h = (ay1 - ay0) - (hbar ? kScrollBarThickness : 0);
  // Whole rows that fit, with a floor of 1 so that a very low pane still has a page size: 100 px
  // shows 6.
  const float visible = std::max(1.0F, std::floor(view_h / kRow));
  const tk::Id memory = tk::Id::of("tree-scroll");
  Scroll scroll = ui.memory().get<Scroll>(memory).value_or(Scroll{});
  const tk::Rect area = screen_rect(ax0, ay0, ax0 + view_w, ay0 + view_h);
  if (ui.input().pointer && area.contains(*ui.input().pointer))
    scroll.rows += winui::wheel_rows(ui, kRow, visible);
  // Clamped each frame, because closing a branch shortens the list and could leave the stored
  // offset past its end. With 30 rows and 20 visible the largest offset is 10.
  scroll.rows = std::clamp(std::round(scroll.rows), 0.0F,
                           std::max(0.0F, static_cast<float>(rows.size()) - visible));
  scroll.x = std::clamp(std::round(scroll.x), 0.0F, std::max(0.0F, content - view_w));
  if (vbar) {
    // The bar changes the offset through the reference; rounding puts a dragged thumb back on a
    // whole row.
    float offset = scroll.rows;
    scrollbar::bar(ui, tk::Id::with(memory, "v"), screen_rect(ax0 + view_w, ay0, ax1, ay0 + view_h),
                   true, static_cast<float>(rows.size()), visible, 1, offset);
    scroll.rows = std::round(offset);
  }
  if (hbar) {
    float offset = scroll.x;
    scrollbar::bar(ui, tk::Id::with(memory, "h"), screen_rect(ax0, ay0 + view_h, ax0 + view_w, ay1),
                   false, content, view_w, 15, offset);
    scroll.x = std::round(offset);
  }
  if (vbar && hbar) scrollbar::corner(ui, ax0 + view_w, ay0 + view_h);
  // Stored after the wheel and both bars have had their say, so the next frame starts from the
  // final offset.
  ui.memory().set(memory, scroll);

  // The blank area first, so that the rows' areas lie over it.
  const tk::Id blank_id = tk::Id::of("tree-blank");
  tk::Response blank = ui.interact(area, blank_id, tk::Sense::clicks_only());
  ui.describe(blank, {.role = tk::Role::tree, .label = std::string(i18n::t("Categories"))})
      .focused = in.focused;
  std::optional<std::size_t> selected_row;
  for (std::size_t i = 0; i < rows.size(); ++i)
    if (rows[i].selected) selected_row = i;
  // A right click below the rows opens the menu of the selected row. Over a row this is
  // overwritten by that row's own menu further down.
  if (blank.secondary_clicked && selected_row && blank.pointer_pos)
    action = TreeAction{TreeAction::Kind::Menu, *selected_row, blank.pointer_pos->x,
                        blank.pointer_pos->y};

  // What is placed from origin moves with the horizontal scroll; what is placed from ax0, such as
  // the rows' click areas, stays.
  const float origin = x0 - scroll.x;
  const palette::Colour lines = pal[Role::tree_lines];
  p.clip = area;
  // Rows end at the area's edge, also where a scroll bar or the pane's bottom cuts one.
  ImDrawList* list = ui.painter(ui.layer());
  // The draw list may be null, so push and pop are both guarded. They must stay paired, or the
  // clip would leak into later drawing.
  if (list) list->PushClipRect({area.min.x, area.min.y}, {area.max.x, area.max.y}, true);
  // Makes the row nodes children of the tree's node. It needs the matching pop_parent after the
  // loop, so the loop must not return early.
  ui.access().push_parent(blank_id);
  // The first level's line ends at the last depth 0 row, even when open children follow it.
  std::optional<std::size_t> last_top;
  for (std::size_t i = 0; i < rows.size(); ++i)
    if (rows[i].depth == 0) last_top = i;
  const auto row_y = [&](std::size_t i) {
    return ay0 + kRow * (static_cast<float>(i) - scroll.rows);
  };
  for (std::size_t i = 0; i < rows.size(); ++i) {
    const TreeRow& row = rows[i];
    const float y = row_y(i);
    // Drops rows that are wholly outside; a row cut by an edge still goes on. Skipped rows get no
    // click area and no access node either.
    if (y + kRow <= ay0 || y >= ay0 + view_h) continue;
    const std::string label = shown_label(row);
    const float text_x = origin + (row.depth == 0 ? 51 : 70);
    const float label_w = std::round(winui::text_width_font(ui.context(), font, label).x);
    const float clip_top = ay0, clip_bottom = ay0 + view_h - 1;
    // The dots are counted from ay0 and not from each row's own start, so that the pieces drawn
    // row by row join into one even pattern.
    const auto clipped_column = [&](float x, float from, float to) {
      dotted_column(ui, x, std::max(from, clip_top), std::min(to, clip_bottom), ay0, lines);
    };
    // Lines: the first level's runs on through the children of an open branch.
    if (last_top && i <= *last_top) clipped_column(origin + 19, y, i == *last_top ? y + 8 : y + 15);
    if (row.depth == 0) {
      dotted_row(ui, origin + 19, origin + 29, y + 8, lines);
    } else {
      dotted_row(ui, origin + 38, origin + 48, y + 8, lines);
      // The line beside the children stops at half height, y + 8, on the last one, and otherwise
      // runs on to meet the next row.
      const bool next_child = i + 1 < rows.size() && rows[i + 1].depth == 1;
      clipped_column(origin + 38, y, next_child ? y + 15 : y + 8);
    }
    if (row.selected)
      fill_l(ui, text_x - 2, y, text_x + label_w, y + 14, pal[Role::selection_inactive]);
    if (row.expander != Expander::None)
      expander(ui, pal, origin, y, row.expander == Expander::Expanded);
    const float icon_x = origin + (row.depth == 0 ? 30 : 49);
    if (!row.key.empty())
      chrome::ShellIcons::paint_in(
          ui, images, {chrome::ShellIcons::Theme{std::string(row.key), std::string(row.icon)}},
          icon_x, y);
    else if (!row.icon.empty())
      chrome::ShellIcons::paint_in(ui, images, {chrome::ShellIcons::Builtin{std::string(row.icon)}},
                                   icon_x, y);
    if (!row.badge.empty())
      paint_badge(ui, images, row.badge, screen_rect(icon_x + 7, y + 7, icon_x + 16, y + 16));
    winui::text_font(p, font, text_x, y + 11, label, pal[Role::menu_text]);
    if (row.selected && in.focused)
      winui::focus_ring_round(ui, screen_rect(text_x - 3, y, text_x + label_w + 3, y + 16),
                              sizes[palette::Size::radius]);
    std::string name = label;
    if (row.count) {
      const std::string counted = chrome::count_text(*row.count);
      winui::text_font(p, font, text_x + label_w + 5, y + 11, counted, pal[Role::text_muted]);
      name += " " + counted;
    }

    // Cut to the visible area like the drawing, so that a half-hidden row takes no clicks meant
    // for the scroll bar or the frame.
    const tk::Rect row_rect =
        screen_rect(ax0, std::max(y, ay0), ax0 + view_w, std::min(y + kRow, ay0 + view_h));
    tk::Response r = ui.interact(row_rect, tk::Id::of("tree-row", i), tk::Sense::clicks_only());
    tk::AccessNode& node =
        ui.describe(r, {.role = tk::Role::tree_item, .label = name, .selected = row.selected});
    if (row.expander != Expander::None) node.expanded = row.expander == Expander::Expanded;
    const bool has_children = row.expander != Expander::None;
    // The pointer is taken through logical_x before it is compared with origin. The expander
    // answers from origin + 11 to origin + 26, a few pixels more on each side than the classic box
    // at 15 to 23.
    if (r.clicked && r.pointer_pos) {
      const float px = logical_x(r.pointer_pos->x);
      const bool on_expander = has_children && px >= origin + 11 && px <= origin + 26;
      action = TreeAction{on_expander ? TreeAction::Kind::Toggle : TreeAction::Kind::Select, i};
    } else if (r.clicked) {
      // Without a pointer position the expander can't have been aimed at, so the click selects.
      action = TreeAction{TreeAction::Kind::Select, i};
    }
    // Must follow the click test: a double click anywhere on a branch row then toggles it,
    // whatever the click had set.
    if (r.double_clicked && has_children) action = TreeAction{TreeAction::Kind::Toggle, i};
    if (r.secondary_clicked && r.pointer_pos)
      action = TreeAction{TreeAction::Kind::Menu, i, r.pointer_pos->x, r.pointer_pos->y};
  }
  ui.access().pop_parent();
  if (list) list->PopClipRect();
  // The frame last, over the rows' edges.
  const palette::Colour frame = pal[Role::tree_frame];
  // The frame's left edge is at x0 + 6, outside the tree area that starts at x0 + 8, so it has to
  // wait until the clip is popped.
  fill_l(ui, left, top, right - 1, top, frame);
  fill_l(ui, left, bottom - 1, right - 1, bottom - 1, frame);
  fill_l(ui, left, top, left, bottom - 1, frame);
  fill_l(ui, right - 1, top, right - 1, bottom - 1, frame);
  fill_l(ui, left, top + 18, right - 1, top + 18, frame);

  // Keys.
  if (in.keys && in.focused && selected_row) {
    // Mirrored layout swaps the two side arrows, so that the key pointing away from the tree's
    // edge still opens a branch.
    const bool rtl = winui::axis().has_value();
    const auto step = [&](int s) {
      if (const auto to = step_row(rows, s)) action = TreeAction{TreeAction::Kind::Select, *to};
    };
    const TreeRow& sel = rows[*selected_row];
    if (winui::take_key(ui, tk::Key::ArrowDown)) step(1);
    if (winui::take_key(ui, tk::Key::ArrowUp)) step(-1);
    if (winui::take_key(ui, tk::Key::Home)) step(-2);
    if (winui::take_key(ui, tk::Key::End)) step(2);
    // Both side keys are taken before the row's state is looked at, so they are used up even where
    // they change nothing, as on a row without children.
    const bool opens = winui::take_key(ui, rtl ? tk::Key::ArrowLeft : tk::Key::ArrowRight);
    const bool closes = winui::take_key(ui, rtl ? tk::Key::ArrowRight : tk::Key::ArrowLeft);
    if ((opens && sel.expander == Expander::Collapsed) ||
        (closes && sel.expander == Expander::Expanded))
      action = TreeAction{TreeAction::Kind::Toggle, *selected_row};
    if (take_press(ui, tk::Key::F10, {.shift = true}) || winui::take_key(ui, tk::Key::Menu)) {
      // screen_rect turns the layout position into a screen one; the one-pixel rectangle serves
      // just to get a corner for the menu.
      const tk::Rect at =
          screen_rect(origin + 24, row_y(*selected_row), origin + 25, row_y(*selected_row) + 1);
      action = TreeAction{TreeAction::Kind::Menu, *selected_row, at.min.x, at.min.y};
    }
  }
  return action;
}

}  // namespace skerrydownloadmanager::mainwindow

/*
 * Shows an open menu as popup windows, one per level, with at most one sub-menu level below the
 * first. run_level sizes and places a window, runs level_content inside it, then calls itself for
 * the sub-menu row that the content reported open. A choice travels back through one shared
 * optional Chosen reference. The cursor, the open sub-menu, forwarded keys and window focus live
 * in the owner's memory under keys built from the menu's name, so they carry over between levels
 * and frames. Rows are hit-tested in a first loop and painted in a second, so the cursor is
 * settled before a row is lit.
 */
#include <algorithm>
#include <chrono>
#include <cmath>

#include "on_screen.hpp"
#include "popup_state.hpp"
#include "skerrydownloadmanager/chrome/measure.hpp"
#include "skerrydownloadmanager/chrome/place.hpp"
#include "skerrydownloadmanager/chrome/popup.hpp"
#include "skerrydownloadmanager/i18n/i18n.hpp"
#include "skerrydownloadmanager/winui/access.hpp"
#include "skerrydownloadmanager/winui/cues.hpp"
#include "skerrydownloadmanager/winui/keys.hpp"
#include "skerrydownloadmanager/winui/look.hpp"
#include "skerrydownloadmanager/winui/surface.hpp"
#include "skerrydownloadmanager/winui/text.hpp"

namespace skerrydownloadmanager::chrome {
namespace keys = winui::keys;
using palette::Role;

// The popup window and its screen-reader mirror both take their rectangle from here, so the two
// agree as long as they are given the same rows, position and opener.
tk::Rect level_rect(tk::Ui& ui, const std::vector<Row>& rows, float x, float y,
                    std::optional<tk::Rect> opener) {
  const MenuSize size = menu_size_rows(ui.context(), rows);
  const tk::Pos2 corner = place_menu(ui, x, y, size.width, size.height, opener);
  return tk::Rect::from_size(corner, {size.width, size.height});
}

namespace {

// Polylines go straight to the draw list, so mirroring has to be applied by hand: with an axis of
// 200, x 12 becomes 188, and without an axis x stays as it is.
ImVec2 point(float x, float y) {
  const auto s = winui::axis();
  return {s ? *s - x : x, y};
}

// Scales alpha along with the three colour channels, as a premultiplied colour needs. Adding 127
// before the division rounds to the nearest value: 200 at alpha 48 gives 9727 / 255 = 38, where
// plain truncation would give 37.
palette::Colour times(palette::Colour c, std::uint8_t alpha) {
  auto f = [&](std::uint8_t v) { return static_cast<std::uint8_t>((v * alpha + 127) / 255); };
  return {f(c.r), f(c.g), f(c.b), f(c.a)};
}

// Points are logical, with y counted from the row's top. Without a draw list nothing is drawn.
void polyline(winui::Painter& p, std::initializer_list<std::pair<float, float>> pts, float top,
              palette::Colour colour, float stroke) {
  ImDrawList* list = p.list();
  if (!list) return;
  std::vector<ImVec2> v;
  for (auto [x, y] : pts)
    v.push_back(point(x, top + y));
  list->AddPolyline(v.data(), static_cast<int>(v.size()), winui::draw_colour(colour), 0, stroke);
}

constexpr std::uint8_t kDot[4][4] = {
    {48, 191, 207, 48}, {207, 255, 255, 191}, {191, 255, 255, 207}, {48, 207, 191, 48}};

// What the content of a level window reports to its caller.
struct LevelReport {
  bool show = false;                                      // the window is to be made visible
  std::optional<std::pair<std::size_t, float>> open_row;  // index and row top
};

// Holds references and a view, so it must not outlive the run_level call that fills it. The owner
// is the Ui whose memory keeps the menu state, not the popup window's own Ui.
struct LevelArgs {
  tk::Ui& owner;
  std::string_view name;
  int level;
  const std::vector<Row>& rows;
  tk::Rect rect;  // the window on the screen
  std::optional<std::size_t> open;
  std::optional<std::size_t> parent;  // the sub-menu row of level 0, for level 1
  std::optional<Chosen>& chosen;
};

// Works in the logical coordinates of the level's window, where w is the full window width; shapes
// that bypass the mirrored text and pixel helpers are passed through on_screen or point.
void paint_row(tk::Ui& pu, winui::Painter& p, const Row& r, float top, float w, bool hot,
               bool cues) {
  const auto& pal = winui::look().palette();
  const tk::Rect area{{6, top}, {w - 6, top + kRowHeight}};
  if (hot) {
    const float radius = std::clamp(
        std::round(winui::look().theme->sizes[palette::Size::radius_menu_item]), 0.f, 255.f);
    const tk::Rect s = on_screen(area);
    if (radius > 0 && p.list())
      p.list()->AddRectFilled({s.min.x, s.min.y}, {s.max.x, s.max.y},
                              winui::draw_colour(pal[Role::menu_hot]), radius);
    else
      winui::solid(pu, s, pal[Role::menu_hot]);
  } else if (pal[Role::menu_item].a != 0) {
    // An item colour with zero alpha skips this fill, and the menu's background shows through.
    winui::solid(pu, on_screen(area), pal[Role::menu_item]);
  }
  const palette::Colour ink = r.enabled ? pal[Role::menu_text] : pal[Role::menu_text_disabled];
  const palette::Colour glyph = r.enabled ? pal[Role::menu_glyph] : pal[Role::menu_text_disabled];
  const winui::Font font = interface_font();
  const std::string text = row_text(r);
  const tk::Rect drawn = winui::text_font(p, font, 38, top + 14, text, ink);
  if (cues) {
    const Plain marks = plain(i18n::tc("menu", r.label));
    if (marks.has_key) {
      const auto [c0, c1] =
          winui::char_span(pu.context(), font, text, marks.key_index, drawn.min.x);
      winui::solid(pu, {{c0, top + 16}, {c1 + 1, top + 17}}, ink);
    }
  }
  if (r.shortcut && r.kind != Row::Kind::sub) {
    const std::string key = key_label(*r.shortcut);
    const float kw = winui::text_width_font(pu.context(), font, key).x;
    // Aligned by its right edge, 24 points from the window's. With a text width of 80, a key width
    // of 40 and no sub-menu row, the menu is 216 wide, so the key starts at 152 while the label
    // ends at 118.
    winui::text_font(p, font, w - 24 - kw, top + 14, key, pal[Role::menu_text_disabled]);
  }
  if (r.kind == Row::Kind::item && r.marked)
    polyline(p, {{12.5f, 11.5f}, {15.5f, 14.5f}, {20.5f, 8.5f}}, top, glyph, 1.3f);
  if (r.kind == Row::Kind::radio && r.marked)
    for (int dy = 0; dy < 4; ++dy)
      for (int dx = 0; dx < 4; ++dx)
        winui::px_l(pu, 15.f + float(dx), top + 9 + float(dy), times(glyph, kDot[dy][dx]));
  if (r.kind == Row::Kind::sub)
    polyline(p, {{w - 20.5f, 7.5f}, {w - 16.5f, 11.5f}, {w - 20.5f, 15.5f}}, top, glyph, 1.2f);
}

// Tells a moving pointer from a resting one, so a pointer that merely lies over a row does not
// take the cursor away from the arrow keys.
bool moved_this_pass(tk::Ui& pu) {
  return std::ranges::any_of(pu.events(), [](const tk::Event& e) {
    return std::holds_alternative<tk::ev::PointerMoved>(e);
  });
}

// Looks at where the button was let go and not at where it went down, so a press that began
// elsewhere can still end on a row.
bool released_over(tk::Ui& pu, tk::Rect r) {
  return std::ranges::any_of(pu.events(), [&](const tk::Event& e) {
    const auto* b = std::get_if<tk::ev::PointerButton>(&e);
    return b && !b->pressed && b->button == tk::PointerButton::Primary && r.contains(b->pos);
  });
}

bool expand_asked(tk::Ui& pu, tk::Id id) {
  return std::ranges::any_of(pu.events(), [&](const tk::Event& e) {
    const auto* a = std::get_if<tk::ev::Accessibility>(&e);
    return a && a->target == id && a->action == tk::ev::Action::Expand;
  });
}

// While a sub-menu is open and the pointer crosses another row toward it, the sub-menu stays
// for a moment; otherwise it closes.
void leave_toward_sub(tk::Ui& owner, std::string_view name, std::size_t row, tk::Pos2 pointer) {
  tk::Memory& m = owner.memory();
  const tk::Id since_key = tk::Id::with(base_key(name), keys::kLeaveSince, row);
  // The timer is stored per row and starts on the first pass over that row; moving to a different
  // row starts a new one.
  if (!m.contains(since_key)) m.set(since_key, owner.time());
  const double since = m.get<double>(since_key).value_or(owner.time());
  const auto sub_rect = m.get<tk::Rect>(menu_key(name, keys::kSubRect));
  const auto anchor = m.get<tk::Pos2>(menu_key(name, keys::kAnchor));
  if (sub_rect && anchor && heading_into(*anchor, pointer, *sub_rect) &&
      owner.time() - since < 0.35) {
    // Asks for another frame soon, so the 0.35-second limit can be tested again without new input
    // while no row is lit by the cursor.
    owner.request_repaint(std::chrono::milliseconds(60));
    return;
  }
  // Removing the base key is what closes the sub-menu: valid_open_sub finds nothing later in the
  // same pass, so run_level does not draw level 1.
  m.remove(base_key(name));
  m.remove(menu_key(name, keys::kAnchor));
  m.remove(menu_key(name, keys::kSubRect));
  m.remove(since_key);
}

// Draws into the popup's own Ui while the menu state is read from and written to the owner's
// memory.
LevelReport level_content(tk::Ui& pu, const LevelArgs& a) {
  LevelReport out;
  // The host reuses hidden popup windows, which keep their mark: those are shown again too.
  out.show = style_popup(pu.context(), level_title(a.level), false) ||
             (pu.info().native_handle != 0 && !pu.info().visible);
  tk::Memory& m = a.owner.memory();
  // popup_rows clears this flag before the levels are drawn and focus_verdict reads it afterwards,
  // so one focused level is enough to count for the whole menu.
  if (pu.info().focused.value_or(false)) m.set(menu_key(a.name, keys::kWindowFocus), true);
  // Keys that arrive in the popup window are queued for the owner, since popup_rows does the key
  // handling. It takes them in a later frame, hence the repaint request. Appending keeps keys
  // already queued by the other level.
  if (auto own = menu_keys(pu.events()); !own.empty()) {
    auto* queued = m.get_mut<std::vector<tk::Key>>(menu_key(a.name, keys::kWindowKeys));
    if (!queued) {
      m.set(menu_key(a.name, keys::kWindowKeys), std::vector<tk::Key>{});
      queued = m.get_mut<std::vector<tk::Key>>(menu_key(a.name, keys::kWindowKeys));
    }
    queued->insert(queued->end(), own.begin(), own.end());
    a.owner.request_repaint();
  }

  const float w = a.rect.width(), h = a.rect.height();
  const auto& pal = winui::look().palette();
  // Must come before the painter and the on_screen calls, which read the axis, and must stay in
  // scope until the drawing is done.
  auto surface = winui::Surface::enter_if(winui::interface_language().rtl, 0, w);
  winui::Painter p{pu, tk::Layer::Middle, {{0, 0}, {w, h}}, winui::axis()};
  winui::solid(pu, {{0, 0}, {w, h}}, pal[Role::menu]);

  const tk::Id node = tk::Id::of("menu-node", a.name, a.level);
  const tk::Response whole = pu.interact({{0, 0}, {w, h}}, node, tk::Sense::hover());
  pu.describe(whole, {.role = tk::Role::menu});
  pu.access().push_parent(node);

  MenuCursor c = cursor(a.owner, a.name);
  // A reference into c, so changing cur and then storing c updates the right level and leaves the
  // other one alone. The range check below drops an index left over from a longer list.
  std::optional<std::size_t>& cur = a.level == 0 ? c.lit : c.sub_lit;
  cur = inside(cur, a.rows.size());
  const bool moved = moved_this_pass(pu);
  const auto pointer = pu.input().pointer;
  const bool cues_on = winui::cues(a.owner);

  // First the row under the pointer, so the cursor can follow it before anything is lit.
  std::optional<std::size_t> hover;
  std::vector<float> tops(a.rows.size());
  float y = kFirstRow;
  for (std::size_t i = 0; i < a.rows.size(); ++i) {
    tops[i] = y;
    const bool sep = a.rows[i].kind == Row::Kind::separator;
    if (!sep && pointer && on_screen({{6, y}, {w - 6, y + kRowHeight}}).contains(*pointer))
      hover = i;
    y += sep ? kSeparatorHeight : kRowHeight;
  }
  // The pointer takes over an existing cursor only when it moved in this pass. If the arrow keys
  // lit row 3 while the pointer rests on row 1, row 3 stays lit until the pointer moves.
  if (moved && hover && cur && *hover != *cur) {
    cur = hover;
    set_cursor(a.owner, a.name, c);
  }

  for (std::size_t i = 0; i < a.rows.size(); ++i) {
    const Row& r = a.rows[i];
    const float top = tops[i];
    if (r.kind == Row::Kind::separator) {
      winui::fill_l(pu, 9, top + 4, w - 10, top + 4, pal[Role::menu_sep]);
      continue;
    }
    const tk::Rect area = on_screen({{6, top}, {w - 6, top + kRowHeight}});
    const tk::Id id = tk::Id::of("menu-item", a.name, a.level, i);
    const tk::Response resp = pu.interact(area, id, tk::Sense::clicks_only());
    const bool is_open = a.level == 0 && a.open == i;
    // The cursor decides when there is one, otherwise the hovered row. The open sub-menu's row is
    // also lit while the pointer is on it or over no row of this level, as when it is inside the
    // sub-menu.
    bool hot = cur ? *cur == i : hover == i;
    if (is_open && (hover == i || !hover)) hot = true;
    paint_row(pu, p, r, top, w, hot, cues_on);

    // A radio row reports both on and off, but a plain item reports a state only when marked, so
    // ordinary commands are not presented as unticked options.
    const std::optional<bool> state = r.kind == Row::Kind::radio ? std::optional(r.marked)
                                      : r.kind == Row::Kind::item && r.marked ? std::optional(true)
                                                                              : std::nullopt;
    winui::expose(pu, resp, tk::Role::menu_item, escape_marks(row_text(r)), r.enabled, state);
    if (!r.enabled && !r.why_disabled.empty()) {
      tk::Response told = resp;
      pu.hover_text(told, i18n::t(r.why_disabled));
    }
    if (r.kind == Row::Kind::sub) {
      tk::AccessNode& n = pu.access().node(id);
      n.has_popup = true;
      n.expanded = is_open;
    }

    const bool command = r.kind == Row::Kind::item || r.kind == Row::Kind::radio;
    if (command && r.enabled && (resp.clicked || released_over(pu, area))) {
      // Level 1 reports its parent row first: row 2 in the sub-menu of row 5 gives {5, 2}, while
      // row 5 of level 0 gives {5, none}. The parent must therefore be set whenever the level is
      // not 0.
      a.chosen = a.level == 0 ? Chosen{i, std::nullopt} : Chosen{*a.parent, i};
      a.owner.request_repaint();
    }
    // What follows opens and closes sub-menus, which level 1 does not do; its rows end here.
    if (a.level != 0) continue;
    // Hovering opens a sub-menu only if the pointer moved or no cursor is set, so a resting
    // pointer cannot reopen one that the keyboard just closed. A click or an Expand request works
    // regardless.
    if (r.kind == Row::Kind::sub && r.enabled &&
        ((hover == i && (!cur || moved)) || resp.clicked || expand_asked(pu, id)))
      m.set(base_key(a.name), i);
    const tk::Pos2 origin = a.rect.min;
    // A hovered row implies a known pointer, so the dereference is sound. Adding the window's
    // origin turns it into screen coordinates, matching the stored sub-menu rectangle. In the
    // other case the row's timer is cleared, and the next visit gets the full delay.
    if (command && hover == i && valid_open_sub(a.owner, a.name, a.rows) && (!cur || moved))
      leave_toward_sub(a.owner, a.name, i, {pointer->x + origin.x, pointer->y + origin.y});
    else if (command)
      m.remove(tk::Id::with(base_key(a.name), keys::kLeaveSince, i));
  }
  if (a.level == 0)
    if (const auto open = valid_open_sub(a.owner, a.name, a.rows)) {
      // Refreshed while the pointer is on the open row, so the last stored value is the point from
      // which it left toward the sub-menu.
      if (hover == *open && pointer)
        m.set(menu_key(a.name, keys::kAnchor),
              tk::Pos2{pointer->x + a.rect.min.x, pointer->y + a.rect.min.y});
      out.open_row = {{*open, tops[*open]}};
    }
  pu.access().pop_parent();

  // The themed border: a 1-point frame inside the window's edge.
  const palette::Colour border = pal[Role::menu_border];
  winui::solid(pu, {{0, 0}, {w, 1}}, border);
  winui::solid(pu, {{0, h - 1}, {w, h}}, border);
  winui::solid(pu, {{0, 0}, {1, h}}, border);
  winui::solid(pu, {{w - 1, 0}, {w, h}}, border);
  return out;
}

void run_level(tk::Ui& ui, std::string_view name, float x, float y, int level,
               const std::vector<Row>& rows, std::optional<tk::Rect> opener,
               std::optional<std::size_t> parent, std::optional<Chosen>& chosen) {
  winui::menu_drawn(ui);
  const tk::Rect rect = level_rect(ui, rows, x, y, opener);
  // Level 0's content runs before this, so leave_toward_sub tests against the rectangle stored in
  // an earlier frame.
  if (level == 1) ui.memory().set(menu_key(name, keys::kSubRect), rect);
  tk::ViewportBuilder b = popup_viewport(level_title(level));
  b.position = rect.min;
  b.inner_size = tk::Vec2{rect.width(), rect.height()};
  // Showing the popup must not take the keyboard focus from the owner window.
  b.activate_on_show = false;
  const std::optional<std::size_t> open =
      level == 0 ? valid_open_sub(ui, name, rows) : std::nullopt;
  // focus_verdict builds the same id for level 0 to find this window, so the two must change
  // together.
  const tk::Id id = tk::Id::of("menu", name, level);
  const LevelArgs args{ui, name, level, rows, rect, open, parent, chosen};
  const LevelReport report =
      ui.show_viewport_immediate(id, b, [&](tk::Ui& pu) { return level_content(pu, args); });
  // The window is created hidden and shown only after its content has run.
  if (report.show) show_popup(ui, id);
  if (level != 0 || !report.open_row) return;
  const auto [index, top] = *report.open_row;
  if (rows[index].kind != Row::Kind::sub) return;
  const bool rtl = winui::interface_language().rtl;
  // The sub-menu overlaps its parent by 6 points. For a parent from 100 to 300 it starts at 294,
  // or in a right-to-left language has its right edge at 106. Passing rect as the opener lets the
  // placement switch sides when there is no room.
  run_level(ui, name, rtl ? rect.min.x + 6 : rect.max.x - 6, rect.min.y + top - 3, 1,
            rows[index].sub, rect, index, chosen);
}

}  // namespace

// Enter with level 0: no parent row is passed on from here, and level 1 needs one to report a
// choice.
void popup_level(tk::Ui& ui, std::string_view name, float x, float y, int level,
                 const std::vector<Row>& rows, std::optional<tk::Rect> opener,
                 std::optional<Chosen>& chosen) {
  run_level(ui, name, x, y, level, rows, opener, std::nullopt, chosen);
}

}  // namespace skerrydownloadmanager::chrome

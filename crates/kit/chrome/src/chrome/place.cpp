/*
 * Decides where menu windows go and prepares them as popups. place_menu looks up the work area and
 * leaves the arithmetic to place_in, which flips or shifts a menu that would not fit.
 * popup_viewport describes a hidden window, style_popup marks it once it exists, and show_popup
 * makes it visible, in that order. heading_into is the geometry behind keeping a sub-menu open
 * while the pointer travels to it.
 */
#include "skerrydownloadmanager/chrome/place.hpp"

#include <unistd.h>

#include <algorithm>
#include <cmath>

#include "jvr_platform/x11_window.hpp"
#include "skerrydownloadmanager/i18n/i18n.hpp"
#include "skerrydownloadmanager/scale/scale.hpp"
#include "skerrydownloadmanager/winui/keys.hpp"
#include "skerrydownloadmanager/winui/look.hpp"
#include "skerrydownloadmanager/winui/painter.hpp"

namespace skerrydownloadmanager::chrome {

// Tests whether a point lies in the triangle from the start point to the rectangle's facing side.
// From (0, 50) toward a rectangle spanning 100 to 200 and 0 to 100, the point (50, 50) is inside
// and (0, 0) is not.
bool heading_into(tk::Pos2 from, tk::Pos2 to, tk::Rect rect) {
  const float cx = from.x > rect.center().x ? rect.max.x : rect.min.x;
  const tk::Pos2 a = from, b{cx, rect.min.y}, c{cx, rect.max.y};
  auto cross = [](tk::Pos2 p, tk::Pos2 q, tk::Pos2 r) {
    return (q.x - p.x) * (r.y - p.y) - (q.y - p.y) * (r.x - p.x);
  };
  const float d1 = cross(a, b, to), d2 = cross(b, c, to), d3 = cross(c, a, to);
  // A cross product divided by the side's length is a distance, so this allows about one point of
  // slack along the first side.
  const float e = std::max(std::hypot(b.x - a.x, b.y - a.y), 1.f);
  const bool below = d1 < -e || d2 < -e || d3 < -e;
  const bool above = d1 > e || d2 > e || d3 > e;
  return !(below && above);
}

// In right-to-left layouts x is the menu's right edge. With a work area from 0 to 1000, x 900 and
// width 200 do not fit: an opener starting at 700 moves the menu to 504, overlapping it by 4, and
// without an opener it goes to 700.
tk::Pos2 place_in(float x, float y, float width, float height, std::optional<tk::Rect> opener,
                  std::optional<tk::Rect> work, bool rtl) {
  if (!work) return {rtl ? x - width : x, y};
  float nx = x;
  if (rtl) {
    nx = x - width;
    if (nx < work->min.x) nx = opener ? opener->max.x - 4 : x;
  } else if (x + width > work->max.x) {
    nx = opener ? opener->min.x - width + 4 : x - width;
  }
  float ny = y;
  // A sub-menu slides up until its bottom meets the work area's, while a first-level menu flips
  // above y.
  if (y + height > work->max.y) ny = opener ? work->max.y - height : y - height;
  if (rtl) nx = std::min(nx, work->max.x - width);
  // Applied last, so a menu larger than the work area keeps its top left corner visible.
  return {std::max(nx, work->min.x), std::max(ny, work->min.y)};
}

tk::Pos2 place_menu(tk::Ui& ui, float x, float y, float width, float height,
                    std::optional<tk::Rect> opener) {
  return place_in(x, y, width, height, opener, scale::work_area(ui, x, y),
                  winui::interface_language().rtl);
}

tk::ViewportBuilder popup_viewport(std::string_view title) {
  tk::ViewportBuilder b = tk::window_builder();
  b.title = i18n::os_text(title);
  b.decorations = false;
  b.resizable = false;
  b.taskbar = false;
  b.visible = false;
  b.kind = tk::ViewportKind::PopupMenu;
  return b;
}

// Finds the window by its title, so the title must match the one given to popup_viewport. Returns
// false until the window has a native handle, and a later frame can try again.
bool style_popup(tk::Context& ctx, std::string_view title, bool /*native*/) {
  // The window kind already keeps popups out of the focus and the taskbar; the themed border
  // is the menu's own frame, so only the mark remains to be set.
  const auto id = ctx.viewport_by_title(i18n::os_text(title));
  const tk::ViewportState* vp = id ? ctx.find_viewport(*id) : nullptr;
  if (!vp || vp->info().native_handle == 0) return false;
  return jvr_platform::x11::set_property_once(vp->info().native_handle, "JVR.popup");
}

void show_popup(tk::Ui& ui, tk::Id viewport) {
  ui.command_to(viewport, tk::cmd::Show{});
  ui.context().request_repaint(viewport);
  ui.request_repaint();
}

void popup_surface(winui::Painter& p, tk::Rect rect) {
  ImDrawList* list = p.list();
  if (!list) return;
  const auto& pal = winui::look().palette();
  const float radius =
      std::clamp(std::round(winui::look().theme->sizes[palette::Size::radius_flyout]), 0.f, 255.f);
  list->AddRectFilled({rect.min.x, rect.min.y}, {rect.max.x, rect.max.y},
                      winui::draw_colour(pal[palette::Role::menu]), radius);
  // The half-point inset puts the 1-point stroke fully inside the rectangle.
  list->AddRect({rect.min.x + 0.5f, rect.min.y + 0.5f}, {rect.max.x - 0.5f, rect.max.y - 0.5f},
                winui::draw_colour(pal[palette::Role::menu_border]), radius, 0, 1);
}

// An unknown or zero process id counts as no, so missing information does not close a menu.
bool another_program_in_front() {
  const auto pid = jvr_platform::x11::active_window_pid();
  return pid && *pid != 0 && *pid != static_cast<std::uint32_t>(::getpid());
}

}  // namespace skerrydownloadmanager::chrome

namespace skerrydownloadmanager::winui {

void menu_drawn(tk::Ui& ui) {
  ui.memory().set(tk::Memory::program_key(keys::kMenuDrawnInFrame), ui.frame_number());
}

}  // namespace skerrydownloadmanager::winui

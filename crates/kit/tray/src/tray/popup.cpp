/*
 * Shows the icon's menu through the program's popup menu and its tooltip in a small window. The
 * stored screen point is the whole open state of the menu: open_at sets it, show uses it frame by
 * frame, and any outcome but open clears it. Both paths turn screen pixels into points, but only
 * the menu subtracts the window's origin, since the tooltip is placed on the screen.
 */
#include "skerrydownloadmanager/tray/popup.hpp"

#include <algorithm>
#include <cmath>
#include <string>

#include "jvr_toolkit/host.hpp"
#include "jvr_toolkit/place.hpp"
#include "skerrydownloadmanager/chrome/popup.hpp"
#include "skerrydownloadmanager/theme/palette.hpp"
#include "skerrydownloadmanager/winui/look.hpp"
#include "skerrydownloadmanager/winui/surface.hpp"
#include "skerrydownloadmanager/winui/text.hpp"
#include "skerrydownloadmanager/winui/window_painter.hpp"

namespace skerrydownloadmanager::tray {
namespace {

using E = chrome::MenuEntry<TrayCmd>;

// Shown as it is: a label's marks would make an access key of a name's "&".
std::string_view shown(const Entry& e) {
  return chrome::label(chrome::escape_marks(e.label));
}

std::vector<E> entries_of(const std::vector<Entry>& entries) {
  std::vector<E> out;
  out.reserve(entries.size());
  for (const Entry& e : entries) {
    switch (e.kind) {
      case Entry::Kind::Separator:
        out.emplace_back(E::Separator{});
        break;
      case Entry::Kind::Submenu:
        // Submenus are converted by recursion; with no downloads the in-progress one becomes an
        // empty, disabled entry.
        out.emplace_back(E::Sub{shown(e), entries_of(e.children), e.enabled});
        break;
      default:
        // Plain and check items both land here and differ only in the checked flag. An entry
        // without a command would act as Show, but the menu gives all its items one.
        out.emplace_back(E::Item{shown(e), e.cmd.value_or(TrayCmd{}), e.enabled, e.checked});
    }
  }
  return out;
}

// Screen pixels of the point in the window's own points.
tk::Pos2 in_window(tk::Ui& ui, tk::Pos2 screen_pixels) {
  // A scale that is not positive is replaced by 1, which avoids dividing by zero.
  const float ppp = ui.info().pixels_per_point > 0 ? ui.info().pixels_per_point : 1;
  const tk::Pos2 origin = ui.info().inner_rect ? ui.info().inner_rect->min : tk::Pos2{};
  // At 1.5 pixels per point, screen pixel 300 is point 200; in a window whose content starts at 50
  // that is 150.
  return {screen_pixels.x / ppp - origin.x, screen_pixels.y / ppp - origin.y};
}

}  // namespace

std::vector<chrome::MenuEntry<TrayCmd>> popup_entries(const Menu& menu) {
  return entries_of(menu.entries());
}

void MenuPopup::open_at(int x, int y) {
  // A second request while the menu is open just replaces the point.
  at_ = tk::Pos2{float(x), float(y)};
}

std::optional<TrayCmd> MenuPopup::show(tk::Ui& ui, const Menu& menu) {
  if (!at_) return std::nullopt;
  // Converted anew in each frame, so the menu keeps its place on the screen when the window moves
  // or its scale changes.
  const tk::Pos2 at = in_window(ui, *at_);
  chrome::PopupOutcome<TrayCmd> out;
  // The entries are rebuilt for each frame too, so a changed label or check mark shows while the
  // menu is open.
  chrome::popup(out, ui, "tray", at.x, at.y, popup_entries(menu), chrome::ShortcutOf<TrayCmd>{});
  if (out.code == chrome::PopupCode::open) return std::nullopt;
  // Reached when a command was chosen or the menu was dismissed. The point is cleared first, so
  // the next frame shows nothing.
  at_.reset();
  if (out.code == chrome::PopupCode::chosen) return out.payload;
  return std::nullopt;
}

void show_tooltip(tk::Ui& ui, const jvr_platform::tray::Hover& at, std::string_view text) {
  const winui::Font font = winui::tahoma();
  const tk::Vec2 size = winui::text_width_font(ui.context(), font, text);
  const float ppp = ui.info().pixels_per_point > 0 ? ui.info().pixels_per_point : 1;
  // Four points on either side of the text, which is drawn from x = 4 below; a width of 60.3 gives
  // 69.
  const tk::Vec2 outer{std::ceil(size.x) + 8, 19};
  // Below the pointer's tip, as system tooltips sit, and kept inside the work area: an icon at
  // the screen's right edge would push it past it, one in a bottom panel below the screen.
  tk::Pos2 place{float(at.x) / ppp, float(at.y) / ppp + 20};
  // The work area is asked for in pixels and its edges are divided by the scale, to match place.
  // Without an area the position stays as it is.
  if (const auto area = tk::work_area(at.x, at.y))
    place = tk::place_inside(place, outer,
                             {{float(area->left) / ppp, float(area->top) / ppp},
                              {float(area->right) / ppp, float(area->bottom) / ppp}},
                             float(at.y) / ppp - 4);
  auto builder = tk::window_builder()
                     .with_title(std::string(kTooltipTitle))
                     .with_kind(tk::ViewportKind::Tooltip)
                     .with_position(place)
                     .with_inner_size(outer);
  // The callback captures locals by reference, so it has to run before this function returns.
  ui.show_viewport_immediate(tk::Id::of("tray tooltip"), builder, [&](tk::Ui& tip) {
    const winui::Look look = winui::look();
    const tk::Rect whole{{0, 0}, {outer.x, outer.y}};
    // Fills the whole box in the text colour, then all but the outermost point in the window
    // colour. What remains is a one-point frame, so the order matters.
    winui::solid(tip, whole, look.palette()[palette::Role::text]);
    winui::solid(tip, {{1, 1}, {outer.x - 1, outer.y - 1}}, look.palette()[palette::Role::window]);
    winui::Painter p = winui::window_painter(tip);
    winui::text_font(p, font, 4, 14, text, look.palette()[palette::Role::text]);
    const tk::Response r =
        tip.interact(whole, tk::Id::with(tip.viewport_id(), "tip"), tk::Sense::hover());
    tip.describe(r, {.role = tk::Role::label, .label = std::string(text)});
  });
}

}  // namespace skerrydownloadmanager::tray

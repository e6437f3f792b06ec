/*
 * Runs at most one popup menu per frame and records how it ended. The name in values["open"]
 * drives everything: empty for none, "short", "full", or "bar-" and a heading number. The open
 * popup runs first and may clear or change that name; then the menu bar and the two buttons may
 * set a new one. A menu opened there is first drawn in the next frame, which is why opening asks
 * for a repaint.
 */
#include <string>
#include <vector>

#include "../gallery.hpp"
#include "skerrydownloadmanager/chrome/cursor.hpp"
#include "skerrydownloadmanager/chrome/menubar.hpp"
#include "skerrydownloadmanager/chrome/popup.hpp"
#include "skerrydownloadmanager/winui/button.hpp"
#include "skerrydownloadmanager/winui/surface.hpp"

namespace gallery {
namespace {

namespace chrome = skerrydownloadmanager::chrome;
namespace winui = skerrydownloadmanager::winui;
using E = chrome::MenuEntry<int>;

std::vector<E> short_menu() {
  return {E::Item{"&First", 1}, E::Item{"&Second", 2}, E::Separator{}, E::Item{"&Third", 3}};
}

// Every entry kind: shortcuts, a tick, radio dots, a sub-menu and a disabled entry.
std::vector<E> full_menu() {
  return {E::Item{"&Open", 1},
          E::Item{"&Save (Ctrl+S)", 2},
          E::Item{"Show &toolbar", 3, true, true},
          E::Separator{},
          E::Radio{"S&mall icons", 4, true, true},
          E::Radio{"&Large icons", 5},
          E::Separator{},
          E::Sub{"Sort &by", {E::Item{"&Name", 10}, E::Item{"Si&ze", 11}, E::Item{"&Date", 12}}},
          E::Item{"&Disabled entry", 6, false},
          E::Item{"E&xit", 7}};
}

// Only the full menu is given this lookup; commands other than 1 and 2 have no shortcut text from
// it.
std::optional<std::string> shortcut(const int& cmd) {
  if (cmd == 1) return "Ctrl+O";
  if (cmd == 2) return "Ctrl+S";
  return std::nullopt;
}

std::vector<E> heading_menu(std::size_t heading) {
  // Ten numbers per heading keep the commands apart from each other and from the full menu's 1 to
  // 12: heading 2 has base 120 and commands 121 and 122.
  const int base = 100 + int(heading) * 10;
  return {E::Item{"&New", base + 1}, E::Item{"&Remove", base + 2}};
}

// The digits end up in the outcome note; step is "3", the same digit that the heading branch
// writes out itself.
const char* outcome_name(chrome::PopupCode c) {
  switch (c) {
    case chrome::PopupCode::chosen:
      return "1";
    case chrome::PopupCode::closed:
      return "2";
    case chrome::PopupCode::step:
      return "3";
    default:
      return "0";
  }
}

// Where a popup under the opener starts: its bottom-left corner, bottom-right when mirrored,
// or the test's screen point.
tk::Pos2 under(tk::Ui& ui, const Options& o, tk::Rect opener) {
  // The test's point is on the screen while popups are placed in the window, so the window's inner
  // origin is taken off: 300, 200 with the origin at 100, 50 gives 200, 150. Without a known
  // rectangle the origin counts as 0, 0.
  if (o.menu_at) {
    const tk::Pos2 origin = ui.info().inner_rect ? ui.info().inner_rect->min : tk::Pos2{};
    return {o.menu_at->x - origin.x, o.menu_at->y - origin.y};
  }
  // The opener is already mirrored. Short menu spans x 10 to 110 and starts its popup at 10, 63;
  // with the axis at 600 it spans 490 to 590 and the start is 590, 63.
  return {winui::axis() ? opener.max.x : opener.min.x, opener.max.y};
}

}  // namespace

// The menu bar, and two buttons that open a short menu and one with every entry kind. An
// open menu runs first, so that its keys reach it before the focused button takes Enter.
void menus(Page& page) {
  tk::Ui& ui = page.ui;
  std::string& open = page.state.values["open"];
  std::string& last = page.state.values["outcome"];
  // The prefix is 4 characters long, so "bar-2" gives 2. The names with this prefix are built
  // below from numbers, so stoul finds digits.
  const std::optional<std::size_t> heading =
      open.starts_with("bar-") ? std::optional<std::size_t>(std::stoul(open.substr(4)))
                               : std::nullopt;
  const chrome::MenuBarInput bar{0, 0, page.width, heading};
  const tk::Rect short_rect = on_surface({{10, 40}, {110, 63}});
  const tk::Rect full_rect = on_surface({{120, 40}, {220, 63}});

  chrome::PopupOutcome<int> out;
  if (open == "short") {
    const tk::Pos2 at = under(ui, page.options, short_rect);
    chrome::popup(out, ui, "short", at.x, at.y, short_menu(), chrome::ShortcutOf<int>{});
  } else if (open == "full") {
    const tk::Pos2 at = under(ui, page.options, full_rect);
    chrome::popup(out, ui, "full", at.x, at.y, full_menu(), chrome::ShortcutOf<int>(shortcut));
  } else if (heading) {
    const tk::Rect h = chrome::heading_rect(ui, bar, *heading);
    chrome::popup(out, ui, open, winui::axis() ? h.max.x : h.min.x, h.max.y, heading_menu(*heading),
                  chrome::ShortcutOf<int>{});
    if (out.code == chrome::PopupCode::step) {
      // Adding 5 before the remainder lets a step back from the first heading wrap: 0 + 5 - 1 = 4.
      // A negative direction converts to a huge unsigned number, and the sum wraps round to the
      // same result.
      open = "bar-" + std::to_string((*heading + 5 + std::size_t(out.direction)) % 5);
      chrome::start_keyboard(ui, open);
      // Marking the outcome as open keeps the block below from clearing the new heading and
      // overwriting the step's note.
      out.code = chrome::PopupCode::open;
      last = "outcome 3 direction " + std::to_string(out.direction);
    }
  }
  // With no menu open, out never went through popup and its code means nothing, so the name is
  // tested too.
  if (!open.empty() && out.code != chrome::PopupCode::open) {
    // The payload is read only for a chosen entry; other endings report command 0. The name has to
    // be used here before it is cleared.
    last = std::string("outcome ") + outcome_name(out.code) + " cmd " +
           std::to_string(out.code == chrome::PopupCode::chosen ? out.payload : 0) + " from " +
           open;
    open.clear();
  }

  const chrome::MenuBarAnswer asked = chrome::menu_bar(ui, bar);
  if (asked.open) open = "bar-" + std::to_string(*asked.open);
  const tk::Response s =
      winui::button_face(ui, short_rect, "Short menu", winui::ButtonKind::normal, false);
  const tk::Response f =
      winui::button_face(ui, full_rect, "Full menu", winui::ButtonKind::normal, false);
  for (auto [r, name] : {std::pair{&s, "short"}, std::pair{&f, "full"}}) {
    // A click on the button whose menu is still open changes nothing.
    if (!r->clicked || open == name) continue;
    open = name;
    // A click that did not come from the pointer starts the menu in keyboard mode, under the same
    // name that popup gets next frame.
    if (r->click_source != tk::ClickSource::Pointer) chrome::start_keyboard(ui, name);
    // The popup code above has already run in this frame, so without another frame the new menu
    // would not appear.
    ui.request_repaint();
  }
  if (asked.open) ui.request_repaint();

  chrome::tell_screen_readers(ui);
  note(ui, "open", "open: " + open);
  note(ui, "outcome", last.empty() ? "no outcome" : last);
  note_pointer(ui);
}

}  // namespace gallery

#pragma once
// The menu-bar strip: five headings, 20 points high, at the top of the main window.

#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "jvr_toolkit/ui.hpp"
#include "skerrydownloadmanager/chrome/cursor.hpp"
#include "skerrydownloadmanager/chrome/measure.hpp"
#include "skerrydownloadmanager/chrome/popup.hpp"
#include "skerrydownloadmanager/winui/surface.hpp"

namespace skerrydownloadmanager::chrome {

struct MenuBarInput {
  float x = 0;  // the strip's left edge in window coordinates
  float y = 0;
  float width = 0;
  std::optional<std::size_t> open;  // the heading whose menu shows
};
// A heading the user asked to open this frame (a click, an expand request, hovering another
// heading while one is open).
struct MenuBarAnswer {
  std::optional<std::size_t> open;
  tk::Rect heading;  // the screen rectangle of that heading
};
MenuBarAnswer menu_bar(tk::Ui& ui, const MenuBarInput& in);
// The screen rectangle of a heading.
tk::Rect heading_rect(tk::Ui& ui, const MenuBarInput& in, std::size_t index);

// The classic keys of the bar, kept across frames: Alt pressed and released with nothing
// between opens the first menu, so is F10 alone; Alt and a heading's letter opens that one.
struct BarKeys {
  bool alt_held = false;
  bool alt_alone = false;
  tk::Modifiers last;  // as the last key event reported them
  bool operator==(const BarKeys&) const = default;
};
struct BarKeysOutcome {
  std::optional<std::size_t> open;
  bool cues = false;  // Alt is held: access keys are underlined
};
// `letters`: each heading's access letter, lower-cased. `blocked` while a menu is open, a popup
// is pending or a text box is edited: both flags clear and nothing opens.
BarKeysOutcome bar_keys(BarKeys& keys, std::span<const tk::Event> events,
                        std::span<const std::optional<std::string>> letters, bool blocked);

// The menu bar's state in its owner.
struct MenuBarState {
  std::optional<std::size_t> open;
  BarKeys keys;
};
// "menu-" and the heading's index: the popup of that heading's menu.
std::string menu_name(std::size_t index);
// (index + step) modulo the headings, never negative.
std::size_t next_heading(std::size_t index, int step, std::size_t count);
// The frame's keys: opens a menu from the keyboard with its first entry lit.
void menu_bar_keys(tk::Ui& ui, MenuBarState& state, bool blocked);
// Whether a pointer press of this frame fell on a heading.
bool pressed_on_heading(tk::Ui& ui, const MenuBarInput& in);
// The headings after the keys: a click on the open menu's heading closes it, another opens.
void menu_bar_headings(tk::Ui& ui, const MenuBarInput& in, MenuBarState& state);

// The open menu's popup under its heading; Left and Right inside it move to the neighbouring
// menu in the same frame. Gives the chosen command.
template <typename T>
std::optional<T> open_bar_menu(tk::Ui& ui, const MenuBarInput& in, MenuBarState& state,
                               const std::function<std::vector<MenuEntry<T>>(std::size_t)>& entries,
                               const ShortcutOf<T>& hint) {
  const std::size_t count = menus(ui.context()).size();
  for (int moves = 0; state.open && moves < 2; ++moves) {
    const tk::Rect h = heading_rect(ui, in, *state.open);
    PopupOutcome<T> out;
    popup(out, ui, menu_name(*state.open), winui::axis() ? h.max.x : h.min.x, h.max.y,
          entries(*state.open), hint);
    switch (out.code) {
      case PopupCode::chosen:
        state.open.reset();
        return std::move(out.payload);
      case PopupCode::closed:
        // A press on a heading was that heading's own click.
        if (!pressed_on_heading(ui, in)) state.open.reset();
        return std::nullopt;
      case PopupCode::step:
        if (moves > 0) return std::nullopt;
        state.open = next_heading(*state.open, out.direction, count);
        start_keyboard(ui, menu_name(*state.open));
        ui.request_repaint();
        continue;
      case PopupCode::open:
        return std::nullopt;
    }
  }
  return std::nullopt;
}

// One frame of the bar: the keys, the headings and the open menu.
template <typename T>
std::optional<T> run_menu_bar(tk::Ui& ui, const MenuBarInput& in, MenuBarState& state, bool blocked,
                              const std::function<std::vector<MenuEntry<T>>(std::size_t)>& entries,
                              const ShortcutOf<T>& hint) {
  menu_bar_keys(ui, state, blocked || state.open.has_value());
  MenuBarInput drawn = in;
  drawn.open = state.open;
  menu_bar_headings(ui, drawn, state);
  drawn.open = state.open;
  return open_bar_menu(ui, drawn, state, entries, hint);
}

}  // namespace skerrydownloadmanager::chrome

// The list's keys: navigation, Enter and Alt+Enter, Space, the menu key, Ctrl+A and the
// type-ahead search.
#include <algorithm>
#include <cmath>

#include "frame.hpp"
#include "jvr_toolkit/event.hpp"
#include "skerrydownloadmanager/winui/shortcuts.hpp"

namespace skerrydownloadmanager::list {
namespace {

using tk::Key;

// Returns the row a navigation key leads to, or nothing for other keys. There must be at least one
// row, or the clamp's upper limit would fall below its lower one; keyboard returns early on an
// empty list. Without a focused row every navigation key but End leads to row 0.
std::optional<std::size_t> navigation_target(const Frame& f, Key key) {
  const std::size_t n = f.rows.size();
  const auto page = static_cast<std::ptrdiff_t>(std::max(1.0f, std::floor((f.ch - f.h) / f.h)));
  const auto first = static_cast<std::ptrdiff_t>(std::round(f.state.scroll_y / f.h));
  const auto focus =
      f.focus ? std::optional<std::ptrdiff_t>(static_cast<std::ptrdiff_t>(*f.focus)) : std::nullopt;
  std::ptrdiff_t target = 0;
  switch (key.code()) {
    case Key::ArrowDown:
      target = focus ? *focus + 1 : 0;
      break;
    case Key::ArrowUp:
      target = focus ? *focus - 1 : 0;
      break;
    case Key::PageDown:
      // The first press goes to the bottom of the view, the next a page further. With first 10 and
      // page 20, focus 15 moves to 29, and from there to 49.
      target = !focus ? 0 : *focus < first + page - 1 ? first + page - 1 : *focus + page;
      break;
    case Key::PageUp:
      // Likewise upwards: focus 15 goes to the first row in view, 10, and then to -10, which the
      // clamp turns into 0. The sums are signed for this reason.
      target = !focus ? 0 : first < *focus ? first : *focus - page;
      break;
    case Key::Home:
      target = 0;
      break;
    case Key::End:
      target = static_cast<std::ptrdiff_t>(n) - 1;
      break;
    default:
      return std::nullopt;
  }
  return static_cast<std::size_t>(std::clamp<std::ptrdiff_t>(target, 0, n - 1));
}

// A press of the binding's key with exactly the modifiers the shortcut table gives it.
bool pressed(const tk::Event& e, winui::Binding binding) {
  const winui::Shortcut& s = winui::shortcut_of(binding);
  return tk::is_key_press(e, s.key, s.modifiers);
}

void menu_key(const Frame& f, Result& out) {
  const float x = f.cl + 20;
  if (f.focus) {
    float y = f.rows_top + static_cast<float>(*f.focus + 1) * f.h - f.state.scroll_y;
    // The menu opens at the lower edge of the focused row, or at the nearest edge of the rows'
    // area when that row is scrolled out of view.
    y = std::clamp(y, f.rows_top, f.rows_bottom);
    out.menu = MenuRequest{*f.focus, x, y};
  } else {
    out.menu = MenuRequest{std::nullopt, x, f.rows_top + 4};
  }
}

}  // namespace

void keyboard(Frame& f, Result& out) {
  if (f.rows.empty() || f.state.keys_off || f.keys_elsewhere()) return;
  auto& events = f.ui.events();
  const tk::Modifiers mods = f.ui.input().modifiers;

  // Ctrl+A is the list's alone.
  const auto ctrl_a = std::ranges::find_if(
      events, [](const tk::Event& e) { return pressed(e, winui::Binding::SelectAll); });
  if (ctrl_a != events.end()) {
    // Removed from the queue so that code reading the events later does not act on it too. This
    // runs before the test of active, so the shortcut also works on an inactive list and activates
    // it.
    events.erase(ctrl_a);
    f.state.active = true;
    out.select = selection::All{};
    return;
  }
  if (!f.state.active) return;

  bool menu = false, enter = false, alt_enter = false, space = false;
  for (const tk::Event& e : events) {
    const auto* k = std::get_if<tk::ev::Key>(&e);
    if (!k || !k->pressed) continue;
    const tk::Modifiers m = k->modifiers;
    // Alt combinations are left out of navigation. The first navigation key found ends the frame's
    // key handling, drops the search text and scrolls to its target.
    if (!m.alt) {
      if (const auto target = navigation_target(f, k->key)) {
        f.state.scroll_to = *target;
        f.state.typed.clear();
        if (m.shift) {
          out.select = selection::Extend{*target, m.ctrl};
        } else if (m.ctrl) {
          out.select = selection::Focus{*target};
        } else {
          out.select = selection::Click{*target};
        }
        return;
      }
    }
    if (k->key == Key::Menu || (k->key == Key::F10 && m.shift && !m.alt && !m.ctrl)) menu = true;
    if (pressed(e, winui::Binding::Open)) enter = true;
    if (pressed(e, winui::Binding::Properties)) alt_enter = true;
    if (k->key == Key::Space) space = true;
  }

  if (f.focus && enter) out.enter_row = *f.focus;
  if (f.focus && alt_enter) out.properties_row = *f.focus;

  std::string typed;
  // Text that arrives with Alt or Ctrl held belongs to shortcuts and does not feed the search.
  if (!mods.alt && !mods.ctrl) {
    for (const tk::Event& e : events) {
      if (const auto* t = std::get_if<tk::ev::Text>(&e)) typed += t->text;
    }
  }
  const double now = f.ui.time();
  // More than a second without typing starts a new search.
  if (now - f.state.typed_at > 1.0) f.state.typed.clear();
  // A space acts on the focused row only while no search is running; within one it is part of the
  // text, so names containing spaces can be typed.
  if (typed.empty() || (typed == " " && f.state.typed.empty())) {
    if (f.focus && space) {
      if (mods.ctrl) {
        out.select = selection::Toggle{*f.focus};
      } else if (mods.shift) {
        out.select = selection::Extend{*f.focus, false};
      } else {
        out.select = selection::Click{*f.focus};
      }
    }
  } else {
    f.state.typed += lower(typed);
    f.state.typed_at = now;
    const std::string& t = f.state.typed;
    // Repeating one letter steps through the rows it matches: "aaa" searches for "a" from the row
    // after the focus. Mixed text such as "ab" starts at the focused row itself, so a row that
    // still matches is kept.
    const bool one_letter = std::ranges::all_of(t, [&](char c) { return c == t.front(); });
    const std::size_t from = f.focus.value_or(0) + (one_letter && f.focus ? 1 : 0);
    const std::string search = one_letter ? t.substr(0, 1) : t;
    // The remainder wraps the start: with 10 rows and focus on 9, the search begins at 0.
    if (const auto found = find_typed(f.rows, search, from % f.rows.size())) {
      f.state.scroll_to = *found;
      out.select = selection::Click{*found};
    }
  }
  if (menu) menu_key(f, out);
}

}  // namespace skerrydownloadmanager::list

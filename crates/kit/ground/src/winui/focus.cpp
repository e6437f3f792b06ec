/*
 * Decides when focus marks are drawn and how controls treat key presses, working from the frame's
 * event list. Drawing goes through keyboard_in_use, which keeps one flag per viewport, so a ring
 * shows only after keyboard navigation and goes away after a pointer press. The key helpers count
 * presses and ignore releases. take_key also removes what it matches, so code that reads the list
 * later in the frame no longer finds it.
 */
#include "skerrydownloadmanager/winui/focus.hpp"

#include <imgui.h>

#include <algorithm>
#include <cmath>

#include "skerrydownloadmanager/i18n/i18n.hpp"
#include "skerrydownloadmanager/winui/keys.hpp"
#include "skerrydownloadmanager/winui/look.hpp"
#include "skerrydownloadmanager/winui/surface.hpp"

namespace skerrydownloadmanager::winui {
namespace {

const tk::ev::Key* key_press(const tk::Event& e) {
  const auto* k = std::get_if<tk::ev::Key>(&e);
  return k && k->pressed ? k : nullptr;
}

bool pressed(tk::Ui& ui, tk::Key key, bool (*mods_ok)(const tk::Modifiers&)) {
  return std::ranges::any_of(ui.events(), [&](const tk::Event& e) {
    const auto* k = key_press(e);
    return k && k->key == key && mods_ok(k->modifiers);
  });
}

}  // namespace

bool is_navigation_key(tk::Key key) {
  using K = tk::Key;
  switch (key.code()) {
    case K::ArrowDown:
    case K::ArrowLeft:
    case K::ArrowRight:
    case K::ArrowUp:
    case K::Tab:
    case K::Enter:
    case K::Space:
    case K::Home:
    case K::End:
    case K::PageUp:
    case K::PageDown:
    case K::F6:
      return true;
    default:
      return false;
  }
}

// Frames with neither kind of input keep the stored flag. If Tab and a pointer press arrive in the
// same frame, navigation wins and the result is true.
bool keyboard_in_use(tk::Ui& ui) {
  bool navigated = false;
  bool pointer_pressed = false;
  for (const tk::Event& e : ui.events()) {
    if (const auto* k = key_press(e); k && is_navigation_key(k->key)) navigated = true;
    if (const auto* b = std::get_if<tk::ev::PointerButton>(&e); b && b->pressed)
      pointer_pressed = true;
  }
  const tk::Id key = tk::Memory::window_key(keys::kKeyboardInUse, ui.viewport_id());
  bool flag = ui.memory().get<bool>(key).value_or(false);
  if (navigated)
    flag = true;
  else if (pointer_pressed)
    flag = false;
  ui.memory().set(key, flag);
  return flag;
}

void focus_ring_round(tk::Ui& ui, tk::Rect rect, float radius) {
  if (!keyboard_in_use(ui)) return;
  const Look l = look();
  const Colour colour = l.palette()[palette::Role::focus_ring];
  if (l.theme->controls.focus == palette::FocusStyle::dotted) {
    // Dots are one unit wide with one unit between them: a rect from x 0 to 10 gets dots at 0, 2,
    // 4, 6 and 8.
    for (float x = rect.min.x; x <= rect.max.x - 1; x += 2) {
      solid(ui, {{x, rect.min.y}, {x + 1, rect.min.y + 1}}, colour);
      solid(ui, {{x, rect.max.y - 1}, {x + 1, rect.max.y}}, colour);
    }
    for (float y = rect.min.y; y <= rect.max.y - 1; y += 2) {
      solid(ui, {{rect.min.x, y}, {rect.min.x + 1, y + 1}}, colour);
      solid(ui, {{rect.max.x - 1, y}, {rect.max.x, y + 1}}, colour);
    }
    return;
  }
  ImDrawList* list = ui.painter(ui.layer());
  if (!list) return;
  const float width = l.theme->controls.focus == palette::FocusStyle::ring ? 2.f : 1.f;
  const float r = std::clamp(std::round(radius), 0.f, 255.f);
  // The outline is pulled in by half its width so that its thickness stays inside rect: a width of
  // 2 moves it in by 1.
  const float half = width / 2;
  list->AddRect({rect.min.x + half, rect.min.y + half}, {rect.max.x - half, rect.max.y - half},
                vertex_colour(colour), r, ImDrawFlags_RoundCornersAll, width);
}

void show_focus(tk::Ui& ui, const tk::Response& r, tk::Rect rect) {
  if (!r.has_focus) return;
  focus_ring_round(ui, rect, look().theme->sizes[palette::Size::radius]);
}

void focus_on_press(tk::Ui& ui, const tk::Response& r, bool senses_clicks) {
  if (r.pointer_down && senses_clicks && !r.has_focus) ui.request_focus(r.id);
}

// When a control is disabled while it holds the focus, nothing is focused any more and id is the
// previous focus. Moving on from there spares keyboard users from starting over.
void pass_focus_on(tk::Ui& ui, tk::Id id, bool enabled) {
  if (enabled) return;
  if (!ui.focused() && ui.previous_focus() == id) ui.move_focus_after(id);
}

// Presses with Ctrl held stay in the list for other handlers; Shift and Alt do not prevent a
// match.
bool take_key(tk::Ui& ui, tk::Key key) {
  const auto removed = std::erase_if(ui.events(), [&](const tk::Event& e) {
    const auto* k = key_press(e);
    return k && k->key == key && !k->modifiers.ctrl;
  });
  return removed > 0;
}

void keep_keys(tk::Ui& ui, const tk::Response& r, bool horizontal, bool vertical, bool escape) {
  if (r.has_focus) ui.set_key_filter(r.id, {false, horizontal, vertical, escape});
}

// Enter counts only without modifiers, whereas escape_pressed accepts Escape with whatever
// modifiers are held.
bool enter_pressed(tk::Ui& ui) {
  return pressed(ui, tk::Key::Enter, [](const tk::Modifiers& m) { return m.none(); });
}

bool escape_pressed(tk::Ui& ui) {
  return pressed(ui, tk::Key::Escape, [](const tk::Modifiers&) { return true; });
}

// Cancels a click that the keyboard made through Enter, leaving Space as the key that activates.
// If both were pressed in one frame the click stands, because Space alone would have caused it.
tk::Response enter_is_not_a_click(tk::Ui& ui, tk::Response r) {
  if (!r.has_focus || r.click_source != tk::ClickSource::Keyboard) return r;
  const bool enter = pressed(ui, tk::Key::Enter, [](const tk::Modifiers&) { return true; });
  const bool space = pressed(ui, tk::Key::Space, [](const tk::Modifiers&) { return true; });
  if (enter && !space) {
    r.clicked = false;
    r.click_source.reset();
  }
  return r;
}

tk::Response why_disabled(tk::Ui& ui, tk::Response r, bool disabled, std::string_view reason) {
  if (disabled) ui.hover_text(r, i18n::t(reason));
  return r;
}

}  // namespace skerrydownloadmanager::winui

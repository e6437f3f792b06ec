#include "jvr_toolkit/event.hpp"

namespace tk {

bool is_key_press(const Event& e, Key key, Modifiers modifiers) {
  const auto* k = std::get_if<ev::Key>(&e);
  return k && k->pressed && k->key == key && k->modifiers.alt == modifiers.alt &&
         k->modifiers.ctrl == modifiers.ctrl && k->modifiers.shift == modifiers.shift;
}

Event translate_shortcut(Event e) {
  if (is_key_press(e, Key::C, {.ctrl = true, .command = true}) ||
      is_key_press(e, Key::C, {.ctrl = true}))
    return ev::Copy{};
  if (is_key_press(e, Key::X, {.ctrl = true, .command = true}) ||
      is_key_press(e, Key::X, {.ctrl = true}))
    return ev::Cut{};
  return e;
}

bool is_paste_key(const Event& e) {
  return is_key_press(e, Key::V, {.ctrl = true}) || is_key_press(e, Key::Insert, {.shift = true});
}

}  // namespace tk

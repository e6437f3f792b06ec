#include "jvr_toolkit/input.hpp"

namespace tk {

void InputState::apply(const Event& e) {
  if (const auto* k = std::get_if<ev::Key>(&e)) {
    if (k->pressed)
      keys_down.insert(k->key.code());
    else
      keys_down.erase(k->key.code());
    modifiers = k->modifiers;
  } else if (const auto* m = std::get_if<ev::PointerMoved>(&e)) {
    pointer = m->pos;
  } else if (const auto* b = std::get_if<ev::PointerButton>(&e)) {
    buttons_down[static_cast<std::size_t>(b->button)] = b->pressed;
    pointer = b->pos;
    modifiers = b->modifiers;
  } else if (std::holds_alternative<ev::PointerGone>(e)) {
    pointer.reset();
  } else if (const auto* f = std::get_if<ev::Focus>(&e)) {
    window_focused = f->focused;
    // Keys released while another window had the keyboard never reach us.
    if (!f->focused) {
      keys_down.clear();
      modifiers = {};
    }
  }
}

}  // namespace tk

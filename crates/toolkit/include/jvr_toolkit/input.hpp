#pragma once

#include <array>
#include <optional>
#include <set>

#include "jvr_toolkit/event.hpp"

namespace tk {

// The held input of one viewport after its pass's events.
struct InputState {
  std::optional<Pos2> pointer;  // none while the pointer is outside the window
  std::array<bool, 5> buttons_down{};
  Modifiers modifiers;
  std::set<Key::Code> keys_down;
  double time = 0;  // seconds of the host's clock
  bool window_focused = false;

  bool button_down(PointerButton b) const { return buttons_down[static_cast<std::size_t>(b)]; }
  bool key_down(Key k) const { return keys_down.contains(k.code()); }
  void apply(const Event& e);
};

}  // namespace tk

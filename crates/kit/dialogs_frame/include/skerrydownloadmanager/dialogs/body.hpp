#pragma once
// What the bodies of dialog windows share: content positions mirrored for
// right-to-left languages, the painter over the content, and the frame's plain key presses.

#include <string_view>

#include "jvr_toolkit/ui.hpp"
#include "skerrydownloadmanager/winui/painter.hpp"
#include "skerrydownloadmanager/winui/surface.hpp"

namespace skerrydownloadmanager::dialogs::body {

inline constexpr float kButtonWidth = 73;
inline constexpr float kButtonHeight = 21;
inline constexpr float kLine = 13;

// A rectangle at content position (x, y), mirrored across the content in right-to-left.
inline tk::Rect at(tk::Pos2 corner, float width, float x, float y, float w, float h) {
  if (winui::axis()) x = width - (x + w);
  return tk::Rect::from_size({corner.x + x, corner.y + y}, {w, h});
}

inline winui::Painter painter(tk::Ui& ui, tk::Pos2 corner, float width) {
  return winui::Painter{ui,
                        tk::Layer::Middle,
                        {{corner.x, corner.y}, {corner.x + width, corner.y + 1e5f}},
                        winui::axis()};
}

inline bool plain(const tk::Modifiers& m) {
  return !m.ctrl && !m.alt && !m.shift && !m.command;
}

// Takes the first press of the key of this pass: with no modifier, or any with `any_mods`.
inline bool take_key(tk::Ui& ui, tk::Key key, bool any_mods) {
  auto& events = ui.events();
  for (auto it = events.begin(); it != events.end(); ++it)
    if (const auto* k = std::get_if<tk::ev::Key>(&*it))
      if (k->key == key && k->pressed && (any_mods || plain(k->modifiers))) {
        events.erase(it);
        return true;
      }
  return false;
}

}  // namespace skerrydownloadmanager::dialogs::body

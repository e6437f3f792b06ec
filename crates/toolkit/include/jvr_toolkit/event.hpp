#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "jvr_toolkit/geometry.hpp"
#include "jvr_toolkit/id.hpp"
#include "jvr_toolkit/key.hpp"

namespace tk {

enum class PointerButton : std::uint8_t { Primary, Secondary, Middle, Extra1, Extra2 };
enum class WheelUnit : std::uint8_t { Points, Lines, Pages };

namespace ev {
struct Key {
  tk::Key key;
  tk::Key physical;
  bool pressed = true;
  bool repeat = false;
  Modifiers modifiers;
  bool operator==(const Key&) const = default;
};
struct Text {
  std::string text;
  bool operator==(const Text&) const = default;
};
struct PointerMoved {
  Pos2 pos;
  bool operator==(const PointerMoved&) const = default;
};
struct PointerButton {
  Pos2 pos;
  tk::PointerButton button = tk::PointerButton::Primary;
  bool pressed = true;
  Modifiers modifiers;
  // When the window system saw it, in its milliseconds; none from sources without a time.
  // Double clicks are measured by it, so a slow frame between two clicks does not part them.
  std::optional<std::uint32_t> ms;
  bool operator==(const PointerButton&) const = default;
};
struct PointerGone {
  bool operator==(const PointerGone&) const = default;
};
struct Wheel {
  Vec2 delta;
  WheelUnit unit = WheelUnit::Lines;
  Modifiers modifiers;
  bool operator==(const Wheel&) const = default;
};
struct Copy {
  bool operator==(const Copy&) const = default;
};
struct Cut {
  bool operator==(const Cut&) const = default;
};
struct Paste {
  std::string text;
  bool operator==(const Paste&) const = default;
};
struct Focus {
  bool focused = true;
  bool operator==(const Focus&) const = default;
};
struct CloseRequested {
  bool operator==(const CloseRequested&) const = default;
};
// Files or text dropped on the window, fed by the program's drop target.
struct Drop {
  Pos2 pos;
  std::vector<std::string> paths;
  std::string text;
  bool operator==(const Drop&) const = default;
};
// A press on the window's move or resize areas: given to the window system to move or resize
// the window, or kept back when its button was up before it was read. The program sees no
// button event for it. `ms` is when the window system saw it (when SDL read it where there is
// no such time).
struct FramePress {
  std::uint32_t ms = 0;
  bool operator==(const FramePress&) const = default;
};
enum class Action : std::uint8_t { Click, Focus, Blur, SetValue, Expand, Collapse };
// A request of assistive technology for one node; `value` is the text of a SetValue.
struct Accessibility {
  Id target;
  Action action = Action::Click;
  std::string value;
  bool operator==(const Accessibility&) const = default;
};
}  // namespace ev

using Event = std::variant<ev::Key, ev::Text, ev::PointerMoved, ev::PointerButton, ev::PointerGone,
                           ev::Wheel, ev::Copy, ev::Cut, ev::Paste, ev::Focus, ev::CloseRequested,
                           ev::Drop, ev::Accessibility, ev::FramePress>;

// A pressed (not released) key event for `key` with exactly these modifiers.
bool is_key_press(const Event& e, Key key, Modifiers modifiers = {});

// Ctrl+C and Ctrl+X become copy and cut; anything else stays as it is.
Event translate_shortcut(Event e);

// Ctrl+V or Shift+Insert, the keys that ask the paste source.
bool is_paste_key(const Event& e);

}  // namespace tk

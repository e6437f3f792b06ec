#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "jvr_toolkit/geometry.hpp"
#include "jvr_toolkit/id.hpp"

namespace tk {

// What an interaction area listens to.
struct Sense {
  bool click = false;
  bool drag = false;
  bool focusable = false;

  static constexpr Sense hover() { return {}; }
  static constexpr Sense clicks() { return {.click = true, .focusable = true}; }
  // A clickable area that never takes the keyboard focus.
  static constexpr Sense clicks_only() { return {.click = true}; }
  static constexpr Sense drags() { return {.drag = true}; }
  static constexpr Sense clicks_and_drags() {
    return {.click = true, .drag = true, .focusable = true};
  }
  static constexpr Sense focus_only() { return {.focusable = true}; }
};

enum class ClickSource : std::uint8_t { Pointer, Keyboard, Assistive };
enum class Cursor : std::uint8_t { Default, Hand, Text, Move, ResizeHorizontal, ResizeVertical };
enum class Layer : std::uint8_t { Background, Middle, Foreground, Tooltip };

struct Response {
  Id id;
  Rect rect;
  Sense sense;  // what the area listens to
  bool hovered = false;
  bool pointer_down = false;
  bool clicked = false;
  std::optional<ClickSource> click_source;
  bool secondary_clicked = false;
  bool double_clicked = false;
  bool triple_clicked = false;
  bool drag_started = false;
  bool dragged = false;
  bool drag_stopped = false;
  std::optional<Pos2> pointer_pos;   // where the pointer is, when it is over the window
  std::optional<Pos2> press_origin;  // where the press on this area began
  Vec2 drag_delta;                   // movement since the last pass while dragged
  bool has_focus = false;
  bool gained_focus = false;
  bool lost_focus = false;
  bool changed = false;
  std::optional<std::string> hover_text;  // set once shown (after the hover delay)
  std::optional<Cursor> cursor;

  void mark_changed() { changed = true; }
};

}  // namespace tk

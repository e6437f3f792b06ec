#pragma once
// Native frames of the program's windows on X11: the fixed dialog frame, the window's map
// state, lifting a window without the focus and moves or resizes handed to the window manager.
// Each call uses the connection of its own to the default display (UI thread only); without a
// display, or for a window that went away, they do nothing and answer "gone".

#include <cstdint>

namespace jvr_platform::x11 {

// Makes the window belong to `owner` (WM_TRANSIENT_FOR), so the window manager keeps it above
// the owner and gives it no taskbar entry of its own. An owner of 0 changes nothing.
void set_owner(std::uintptr_t window, std::uintptr_t owner);

// Asks the window manager not to give the window the focus when it is mapped
// (_NET_WM_USER_TIME 0); the user can still click it into focus.
void no_focus_on_map(std::uintptr_t window);

enum class MapState : std::uint8_t {
  gone,      // no such window
  unmapped,  // exists, not shown and not minimized
  iconic,    // minimized: WM_STATE says iconic or _NET_WM_STATE holds the hidden state
  viewable,
};
MapState map_state(std::uintptr_t window);

// The answers of come_forward.
enum class Forward : std::uint8_t {
  not_needed = 0,  // the active window, minimized, or kept above the others
  lifted = 1,      // raised above its siblings, the focus left where it was
  not_yet = 2,     // not found, or not shown yet
};
Forward come_forward(std::uintptr_t window);

// The _NET_WM_MOVERESIZE directions used here.
enum class MoveResize : long {
  size_top_left = 0,
  size_top = 1,
  size_top_right = 2,
  size_right = 3,
  size_bottom_right = 4,
  size_bottom = 5,
  size_bottom_left = 6,
  size_left = 7,
  move = 8,
  size_keyboard = 9,
  move_keyboard = 10,
  cancel = 11,  // ends a move or resize the window manager has under way
};
// Hands a move or resize to the window manager; (root_x, root_y) is the pointer on the screen.
void move_resize(std::uintptr_t window, int root_x, int root_y, MoveResize how);

}  // namespace jvr_platform::x11

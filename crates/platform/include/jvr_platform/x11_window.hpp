#pragma once

#include <cstdint>

// What the window layer lacks on X11, done with Xlib on its window handles.
namespace jvr_platform::x11 {

struct Window {
  void* display = nullptr;  // the window layer's Display*
  std::uintptr_t window = 0;
};

// Puts the window above its siblings without giving it the keyboard.
void raise_without_focus(Window w);

// Hands a move of the window to the window manager, as a press on a caption does.
// root_x and root_y are where the pointer is on the screen, in pixels.
void start_move(Window w, int root_x, int root_y);

// Asks the window manager for the dark or the light variant of the window's frame.
void set_theme_variant(Window w, bool dark);

}  // namespace jvr_platform::x11

#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string_view>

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

// Lets go of the pointer that a press in the window holds.
void release_pointer(Window w);

// Whether the primary button is held now, as the server sees it (not as the events queued so
// far tell).
bool primary_button_down(Window w);

// Asks the window manager for the dark or the light variant of the window's frame.
void set_theme_variant(Window w, bool dark);

// Tells the window manager never to give the window the focus: WM_HINTS input false and a
// _NET_WM_USER_TIME of 0. Uses a display connection of its own, so any X11 window will do.
void keep_from_foreground(std::uintptr_t window);

// The calls below use a connection of their own to the default display, opened on first use
// (UI thread only); without a display they do nothing.

// Sets the 32-bit property `name` to 1 unless the window has it already; true only when this
// call set it.
bool set_property_once(std::uintptr_t window, std::string_view name);
// The process id that the window named by the root's _NET_ACTIVE_WINDOW carries in its
// _NET_WM_PID; none when either is missing.
std::optional<std::uint32_t> active_window_pid();
// Whether a window of another program lies over part of the window: one above it in the
// stacking order (the window manager's _NET_CLIENT_LIST_STACKING, else the root's children),
// mapped, neither hidden nor kept above the others, not empty and overlapping it strictly.
// True when the window or its rectangle cannot be read.
bool covered(std::uintptr_t window);

// Takes X protocol errors over for the whole process, routing each by its connection. Called
// before the window library starts, whose own handlers then wrap this one and put it back, so no
// error of a helper thread's connection (a drop target's window gone) reaches Xlib's default
// handler, which ends the process.
void route_errors();

// The window layer's connection, `display`, may be closed by the server (a client killed with
// XKillClient) without the process ending: `on_lost` runs where the loss was met (inside a call
// of the window layer), and the connection's requests fail from then on until it is closed.
void survive_loss(void* display, std::function<void()> on_lost);
bool connection_lost(void* display);
// The connection is closed: what was kept for it goes.
void forget_connection(void* display);

}  // namespace jvr_platform::x11

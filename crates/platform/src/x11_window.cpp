#include "jvr_platform/x11_window.hpp"

#include <cstring>
#include <string>

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <mutex>

#include "x11_errors.hpp"

namespace jvr_platform::x11 {

void raise_without_focus(Window w) {
  if (!w.display || !w.window) return;
  auto* d = static_cast<Display*>(w.display);
  XRaiseWindow(d, static_cast<::Window>(w.window));
  XFlush(d);
}

void start_move(Window w, int root_x, int root_y) {
  if (!w.display || !w.window) return;
  auto* d = static_cast<Display*>(w.display);
  constexpr long kMove = 8;  // _NET_WM_MOVERESIZE_MOVE
  XUngrabPointer(d, CurrentTime);
  XEvent e{};
  e.xclient.type = ClientMessage;
  e.xclient.window = static_cast<::Window>(w.window);
  e.xclient.message_type = XInternAtom(d, "_NET_WM_MOVERESIZE", False);
  e.xclient.format = 32;
  e.xclient.data.l[0] = root_x;
  e.xclient.data.l[1] = root_y;
  e.xclient.data.l[2] = kMove;
  e.xclient.data.l[3] = Button1;
  e.xclient.data.l[4] = 1;  // a normal application
  XSendEvent(d, DefaultRootWindow(d), False, SubstructureRedirectMask | SubstructureNotifyMask, &e);
  XFlush(d);
}

void release_pointer(Window w) {
  if (!w.display) return;
  auto* d = static_cast<Display*>(w.display);
  XUngrabPointer(d, CurrentTime);
  XFlush(d);
}

bool primary_button_down(Window w) {
  if (!w.display || !w.window) return false;
  ::Window root = 0, child = 0;
  int root_x = 0, root_y = 0, x = 0, y = 0;
  unsigned mask = 0;
  if (!XQueryPointer(static_cast<Display*>(w.display), static_cast<::Window>(w.window), &root,
                     &child, &root_x, &root_y, &x, &y, &mask))
    return false;
  return (mask & Button1Mask) != 0;
}

void set_theme_variant(Window w, bool dark) {
  if (!w.display || !w.window) return;
  auto* d = static_cast<Display*>(w.display);
  const char* variant = dark ? "dark" : "light";
  XChangeProperty(d, static_cast<::Window>(w.window), XInternAtom(d, "_GTK_THEME_VARIANT", False),
                  XInternAtom(d, "UTF8_STRING", False), 8, PropModeReplace,
                  reinterpret_cast<const unsigned char*>(variant),
                  static_cast<int>(std::strlen(variant)));
  XFlush(d);
}

namespace {
// Its errors are dropped: a window that went away meanwhile must not end the process through
// Xlib's default handler.
Display* hints_display() {
  static Display* d = [] {  // kept for the process's life
    Display* opened = XOpenDisplay(nullptr);
    if (opened) errors::ignore(opened);
    return opened;
  }();
  return d;
}

// The first 32-bit item of a window property, when it has one of that format.
std::optional<unsigned long> first_item(Display* d, ::Window w, Atom property, Atom type) {
  Atom actual = None;
  int format = 0;
  unsigned long count = 0, after = 0;
  unsigned char* data = nullptr;
  if (XGetWindowProperty(d, w, property, 0, 1, False, type, &actual, &format, &count, &after,
                         &data) != Success)
    return std::nullopt;
  std::optional<unsigned long> out;
  if (data && actual == type && format == 32 && count == 1)
    out = *reinterpret_cast<unsigned long*>(data);
  if (data) XFree(data);
  return out;
}

}  // namespace

void keep_from_foreground(std::uintptr_t window) {
  static std::mutex lock;
  Display* d = hints_display();
  if (!d || !window) return;
  std::lock_guard guard(lock);
  const auto w = static_cast<::Window>(window);
  XWMHints hints{};
  if (XWMHints* had = XGetWMHints(d, w)) {
    hints = *had;
    XFree(had);
  }
  hints.flags |= InputHint;
  hints.input = False;
  XSetWMHints(d, w, &hints);
  const long zero = 0;
  XChangeProperty(d, w, XInternAtom(d, "_NET_WM_USER_TIME", False), XA_CARDINAL, 32,
                  PropModeReplace, reinterpret_cast<const unsigned char*>(&zero), 1);
  XSync(d, False);
}

bool set_property_once(std::uintptr_t window, std::string_view name) {
  Display* d = hints_display();
  if (!d || !window) return false;
  const auto w = static_cast<::Window>(window);
  const Atom property = XInternAtom(d, std::string(name).c_str(), False);
  const bool has = first_item(d, w, property, XA_CARDINAL).has_value();
  if (!has) {
    const long one = 1;
    XChangeProperty(d, w, property, XA_CARDINAL, 32, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(&one), 1);
  }
  XSync(d, False);
  return !has;
}

std::optional<std::uint32_t> active_window_pid() {
  Display* d = hints_display();
  if (!d) return std::nullopt;
  std::optional<std::uint32_t> pid;
  const auto active =
      first_item(d, DefaultRootWindow(d), XInternAtom(d, "_NET_ACTIVE_WINDOW", False), XA_WINDOW);
  if (active && *active != None)
    if (auto p = first_item(d, static_cast<::Window>(*active), XInternAtom(d, "_NET_WM_PID", False),
                            XA_CARDINAL))
      pid = static_cast<std::uint32_t>(*p);
  XSync(d, False);
  return pid;
}

}  // namespace jvr_platform::x11

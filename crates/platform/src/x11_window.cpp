#include "jvr_platform/x11_window.hpp"

#include <cstring>

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <mutex>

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
int ignore_error(Display*, XErrorEvent*) {
  return 0;
}
}  // namespace

void keep_from_foreground(std::uintptr_t window) {
  static std::mutex lock;
  // Opened once and kept: the hints are asked for every frame of the test mode.
  static Display* d = XOpenDisplay(nullptr);
  if (!d || !window) return;
  std::lock_guard guard(lock);
  // A window that went away meanwhile must not end the process through Xlib's default handler.
  const auto before = XSetErrorHandler(ignore_error);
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
  XSetErrorHandler(before);
}

}  // namespace jvr_platform::x11

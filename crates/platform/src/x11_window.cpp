#include "jvr_platform/x11_window.hpp"

#include <cstring>
#include <string>

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <unistd.h>

#include <algorithm>
#include <mutex>
#include <vector>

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

// Every 32-bit item of a window property of that type; empty when it has none.
std::vector<unsigned long> whole_list(Display* d, ::Window w, Atom property, Atom type) {
  Atom actual = None;
  int format = 0;
  unsigned long count = 0, after = 0;
  unsigned char* data = nullptr;
  std::vector<unsigned long> out;
  if (XGetWindowProperty(d, w, property, 0, 1L << 16, False, type, &actual, &format, &count, &after,
                         &data) != Success)
    return out;
  if (data && actual == type && format == 32) {
    const auto* first = reinterpret_cast<unsigned long*>(data);
    out.assign(first, first + count);
  }
  if (data) XFree(data);
  return out;
}

struct Box {
  int x = 0, y = 0, width = 0, height = 0;
  bool overlaps(const Box& o) const {
    return x < o.x + o.width && o.x < x + width && y < o.y + o.height && o.y < y + height;
  }
};

// The window's rectangle on the root window; none when it cannot be read or it is not shown.
std::optional<Box> shown_box(Display* d, ::Window w) {
  XWindowAttributes a{};
  if (!XGetWindowAttributes(d, w, &a) || a.map_state != IsViewable) return std::nullopt;
  int x = 0, y = 0;
  ::Window child = 0;
  if (!XTranslateCoordinates(d, w, a.root, 0, 0, &x, &y, &child)) return std::nullopt;
  return Box{x, y, a.width, a.height};
}

// The windows above `w` in stacking order, lowest first: the window manager's list when it
// names `w`, else the root's children above the one that holds `w`.
std::vector<::Window> windows_above(Display* d, ::Window w) {
  const ::Window root = DefaultRootWindow(d);
  const auto stacking =
      whole_list(d, root, XInternAtom(d, "_NET_CLIENT_LIST_STACKING", False), XA_WINDOW);
  if (const auto at = std::ranges::find(stacking, w); at != stacking.end())
    return {std::next(at), stacking.end()};
  // The top-level window that holds `w`.
  ::Window top = w;
  for (;;) {
    ::Window r = 0, parent = 0, *children = nullptr;
    unsigned n = 0;
    if (!XQueryTree(d, top, &r, &parent, &children, &n)) return {};
    if (children) XFree(children);
    if (parent == root || parent == 0) break;
    top = parent;
  }
  ::Window r = 0, parent = 0, *children = nullptr;
  unsigned n = 0;
  std::vector<::Window> out;
  if (!XQueryTree(d, root, &r, &parent, &children, &n)) return out;
  const std::vector<::Window> all(children, children + n);
  if (children) XFree(children);
  if (const auto at = std::ranges::find(all, top); at != all.end())
    out.assign(std::next(at), all.end());
  return out;
}

}  // namespace

bool covered(std::uintptr_t window) {
  Display* d = hints_display();
  if (!d || !window) return true;
  const auto own = static_cast<::Window>(window);
  const auto box = shown_box(d, own);
  if (!box || box->width <= 0 || box->height <= 0) return true;
  const Atom state = XInternAtom(d, "_NET_WM_STATE", False);
  const Atom hidden = XInternAtom(d, "_NET_WM_STATE_HIDDEN", False);
  const Atom above = XInternAtom(d, "_NET_WM_STATE_ABOVE", False);
  const Atom pid_atom = XInternAtom(d, "_NET_WM_PID", False);
  const auto pid = static_cast<unsigned long>(::getpid());
  constexpr std::size_t kMostWindows = 4096;
  bool found = false;
  std::size_t looked = 0;
  for (const ::Window w : windows_above(d, own)) {
    if (++looked > kMostWindows) break;
    const auto other = shown_box(d, w);
    if (!other || other->width <= 0 || other->height <= 0) continue;
    const auto states = whole_list(d, w, state, XA_ATOM);
    if (std::ranges::find(states, hidden) != states.end() ||
        std::ranges::find(states, above) != states.end())
      continue;
    if (first_item(d, w, pid_atom, XA_CARDINAL) == pid) continue;
    if (other->overlaps(*box)) {
      found = true;
      break;
    }
  }
  XSync(d, False);
  return found;
}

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

void route_errors() {
  errors::route();
}

void survive_loss(void* display, std::function<void()> on_lost) {
  if (display) errors::survive_loss(static_cast<Display*>(display), std::move(on_lost));
}

bool connection_lost(void* display) {
  return display && errors::lost(static_cast<Display*>(display));
}

void forget_connection(void* display) {
  if (display) errors::forget(static_cast<Display*>(display));
}

}  // namespace jvr_platform::x11

/*
 * Sets window hints, reads window states and sends requests to the window manager over an X
 * connection of its own, separate from the one that made the windows. Each public function fetches
 * that connection, gives up quietly without it or without a window, and puts a QuietErrors on the
 * stack so that its requests are handled before it returns. The state queries are built on
 * items(), which reads one property and treats a missing one as empty.
 */
#include "jvr_platform/x11_frame.hpp"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <optional>
#include <vector>

#include "x11_errors.hpp"

namespace jvr_platform::x11 {
namespace {

Display* frame_display() {
  // Opened once, at the first call. A failed opening is kept as well: later calls get null and
  // don't try again.
  static Display* d = [] {  // kept for the process's life
    Display* opened = XOpenDisplay(nullptr);
    if (opened) errors::ignore(opened);
    return opened;
  }();
  return d;
}

// A window may vanish between two requests: the connection's errors are dropped, and each call
// waits until the server has handled its requests.
class QuietErrors {
 public:
  explicit QuietErrors(Display* d) : d_(d) {}
  // Runs after the return value is made, on every way out of the function. Without the round trip,
  // requests could still sit in Xlib's buffer when the caller goes on.
  ~QuietErrors() { XSync(d_, False); }
  QuietErrors(const QuietErrors&) = delete;
  QuietErrors& operator=(const QuietErrors&) = delete;

 private:
  Display* d_;
};

Atom atom(Display* d, const char* name) {
  return XInternAtom(d, name, False);
}

// The 32-bit items of a property of the given type; empty when it has none.
std::vector<unsigned long> items(Display* d, ::Window w, Atom property, Atom type) {
  Atom actual = None;
  int format = 0;
  unsigned long count = 0, after = 0;
  unsigned char* data = nullptr;
  std::vector<unsigned long> out;
  // Reads at most 64 items, so a state list longer than that is cut off.
  if (XGetWindowProperty(d, w, property, 0, 64, False, type, &actual, &format, &count, &after,
                         &data) != Success)
    return out;
  // Checked before the cast, because just format 32 is laid out as an array of longs. A property
  // of another type gives an empty list.
  if (data && actual == type && format == 32) {
    const auto* v = reinterpret_cast<unsigned long*>(data);
    out.assign(v, v + count);
  }
  if (data) XFree(data);
  return out;
}

// Interns the name first, as the property holds atoms and not text. A window without the property
// has no state.
bool has_state(Display* d, ::Window w, const char* state) {
  const Atom wanted = atom(d, state);
  for (unsigned long a : items(d, w, atom(d, "_NET_WM_STATE"), XA_ATOM))
    if (a == wanted) return true;
  return false;
}

std::optional<::Window> active_window(Display* d) {
  const auto v = items(d, DefaultRootWindow(d), atom(d, "_NET_ACTIVE_WINDOW"), XA_WINDOW);
  // The window manager may leave the property out or set it to None when no window is active.
  if (v.empty() || v[0] == None) return std::nullopt;
  return static_cast<::Window>(v[0]);
}

MapState state_of(Display* d, ::Window w) {
  XWindowAttributes attrs{};
  // Fails when the window no longer exists.
  if (!XGetWindowAttributes(d, w, &attrs)) return MapState::gone;
  const Atom wm_state = atom(d, "WM_STATE");
  // WM_STATE is the property's name and its type at once.
  const auto s = items(d, w, wm_state, wm_state);
  constexpr unsigned long kIconic = 3;
  // Tested before the map state, since a minimised window is usually unmapped too and would
  // otherwise be reported as unmapped.
  if ((!s.empty() && s[0] == kIconic) || has_state(d, w, "_NET_WM_STATE_HIDDEN"))
    return MapState::iconic;
  // A window that is mapped inside an unmapped parent is not viewable, so it counts as unmapped
  // here.
  return attrs.map_state == IsViewable ? MapState::viewable : MapState::unmapped;
}

}  // namespace

void set_owner(std::uintptr_t window, std::uintptr_t owner) {
  Display* d = frame_display();
  if (!d || !window || !owner) return;
  QuietErrors quiet(d);
  XSetTransientForHint(d, static_cast<::Window>(window), static_cast<::Window>(owner));
}

// A user time of zero asks the window manager not to focus the window when it appears, so this has
// to be set before the window is mapped.
void no_focus_on_map(std::uintptr_t window) {
  Display* d = frame_display();
  if (!d || !window) return;
  QuietErrors quiet(d);
  // A long even though the property has 32-bit items: Xlib reads format 32 data as longs.
  const long zero = 0;
  XChangeProperty(d, static_cast<::Window>(window), atom(d, "_NET_WM_USER_TIME"), XA_CARDINAL, 32,
                  PropModeReplace, reinterpret_cast<const unsigned char*>(&zero), 1);
}

MapState map_state(std::uintptr_t window) {
  Display* d = frame_display();
  if (!d || !window) return MapState::gone;
  QuietErrors quiet(d);
  return state_of(d, static_cast<::Window>(window));
}

// not_yet means that the window isn't on the screen, so a later call may still succeed. not_needed
// means there is nothing to lift: the window is minimised and stays so, is already active, or is
// kept above the others. lifted means that the requests were sent, not that the window manager
// followed them.
Forward come_forward(std::uintptr_t window) {
  Display* d = frame_display();
  if (!d || !window) return Forward::not_yet;
  QuietErrors quiet(d);
  const auto w = static_cast<::Window>(window);
  switch (state_of(d, w)) {
    case MapState::gone:
    case MapState::unmapped:
      return Forward::not_yet;
    case MapState::iconic:
      return Forward::not_needed;
    case MapState::viewable:
      break;
  }
  if (active_window(d) == w || has_state(d, w, "_NET_WM_STATE_ABOVE")) return Forward::not_needed;
  // A restack request through the window manager: a plain XRaiseWindow of a managed window
  // is only a wish, and _NET_RESTACK_WINDOW with source 2 says a user tool asks.
  XEvent e{};
  e.xclient.type = ClientMessage;
  e.xclient.window = w;
  e.xclient.message_type = atom(d, "_NET_RESTACK_WINDOW");
  e.xclient.format = 32;
  e.xclient.data.l[0] = 2;
  e.xclient.data.l[1] = None;
  e.xclient.data.l[2] = Above;
  // The window manager listens on the root window with these masks, so the event is sent there and
  // names its target in xclient.window.
  XSendEvent(d, DefaultRootWindow(d), False, SubstructureRedirectMask | SubstructureNotifyMask, &e);
  // Without a window manager the message above goes unheard, and this raise takes effect directly.
  XRaiseWindow(d, w);
  return Forward::lifted;
}

// Hands a drag over to the window manager, which moves or resizes the window from then on. The
// start point is in root coordinates, and how is passed on as the protocol's direction number, so
// the enum's values must match that protocol.
void move_resize(std::uintptr_t window, int root_x, int root_y, MoveResize how) {
  Display* d = frame_display();
  if (!d || !window) return;
  QuietErrors quiet(d);
  // A pressed button leaves the pointer grabbed by the client, and the window manager can't take
  // it for the drag until that grab ends. It must therefore come before the message.
  XUngrabPointer(d, CurrentTime);
  XEvent e{};
  e.xclient.type = ClientMessage;
  e.xclient.window = static_cast<::Window>(window);
  e.xclient.message_type = atom(d, "_NET_WM_MOVERESIZE");
  e.xclient.format = 32;
  e.xclient.data.l[0] = root_x;
  e.xclient.data.l[1] = root_y;
  e.xclient.data.l[2] = static_cast<long>(how);
  // The button that is held during the drag, so its release ends the drag.
  e.xclient.data.l[3] = Button1;
  e.xclient.data.l[4] = 1;  // a normal application
  XSendEvent(d, DefaultRootWindow(d), False, SubstructureRedirectMask | SubstructureNotifyMask, &e);
}

}  // namespace jvr_platform::x11

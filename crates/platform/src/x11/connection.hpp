#pragma once
// One Xlib connection of a desktop service, used by one thread, whose protocol errors are
// recorded instead of ending the process. Its loss (another program closed it: xkill, xdotool
// windowkill on one of its windows) ends nothing either: the owner sees `lost()` and opens
// another.

#include <X11/Xlib.h>

#include <optional>
#include <string>

namespace jvr_platform::x11 {

class Connection {
 public:
  // An empty name opens $DISPLAY; none when the server cannot be reached.
  static std::optional<Connection> open(const std::string& name);
  Connection(Connection&& other) noexcept;
  Connection& operator=(Connection&&) = delete;
  Connection(const Connection&) = delete;
  ~Connection();

  Display* get() const { return display_; }
  int fd() const { return ConnectionNumber(display_); }
  ::Window root() const { return DefaultRootWindow(display_); }
  Atom atom(const char* name) const { return XInternAtom(display_, name, False); }

  // Flushes, waits for the server to handle every request so far and returns the error code
  // of the first one that failed since the last call.
  std::optional<unsigned char> sync_error();
  // Waits up to `ms` for the connection to be readable or for `other_fd` (when not negative);
  // true when events may be there. A lost connection is never readable.
  bool wait(int ms, int other_fd = -1) const;
  // Whether the server closed the connection: it answers nothing from then on.
  bool lost() const;
  // The descriptor to wait on, or -1 once the connection is lost (its end would read as ready
  // for ever).
  int live_fd() const { return lost() ? -1 : fd(); }

 private:
  explicit Connection(Display* d) : display_(d) {}
  Display* display_ = nullptr;
};

}  // namespace jvr_platform::x11

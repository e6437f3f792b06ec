/*
 * Opens, waits on and closes an Xlib connection whose errors and loss are recorded by the shared
 * handlers, keyed by display pointer. open() registers the display there before handing it out,
 * and the destructor removes it.
 */
#include "x11/connection.hpp"

#include "x11_errors.hpp"

#include <poll.h>

#include <utility>

namespace jvr_platform::x11 {

std::optional<Connection> Connection::open(const std::string& name) {
  Display* d = XOpenDisplay(name.empty() ? nullptr : name.c_str());
  if (!d) return std::nullopt;
  errors::keep(d);
  errors::survive_loss(d, [] {});
  return Connection(d);
}

Connection::Connection(Connection&& other) noexcept
    : display_(std::exchange(other.display_, nullptr)) {}

Connection::~Connection() {
  if (!display_) return;
  XCloseDisplay(display_);
  // Comes after the close, which may still meet errors that need this display's route.
  errors::forget(display_);
}

std::optional<unsigned char> Connection::sync_error() {
  XSync(display_, False);
  return errors::take(display_);
}

bool Connection::wait(int ms, int other_fd) const {
  if (lost()) {
    pollfd other{other_fd, POLLIN, 0};
    ::poll(&other, other_fd >= 0 ? 1 : 0, ms);
    return false;
  }
  // Xlib may already have read events into its own queue, where poll() on the descriptor would not
  // see them.
  if (XPending(display_) > 0) return true;
  pollfd fds[2] = {{fd(), POLLIN, 0}, {other_fd, POLLIN, 0}};
  return ::poll(fds, other_fd >= 0 ? 2 : 1, ms) > 0;
}

bool Connection::lost() const {
  return errors::lost(display_);
}

}  // namespace jvr_platform::x11

#include "x11/connection.hpp"

#include <poll.h>

#include <map>
#include <mutex>
#include <utility>

namespace jvr_platform::x11 {
namespace {

// Xlib's error handler is one per process: errors on our connections are kept by display,
// those on others (the window layer's) go to the handler that was there before.
struct Errors {
  std::mutex mutex;
  std::map<Display*, std::optional<unsigned char>> first;
  XErrorHandler previous = nullptr;
};

// Never destroyed: connections of the program's static services close after other statics.
Errors& errors() {
  static Errors* e = new Errors;
  return *e;
}

int on_error(Display* d, XErrorEvent* e) {
  Errors& all = errors();
  XErrorHandler previous = nullptr;
  {
    std::lock_guard lock(all.mutex);
    auto it = all.first.find(d);
    if (it != all.first.end()) {
      if (!it->second) it->second = e->error_code;
      return 0;
    }
    previous = all.previous;
  }
  return previous ? previous(d, e) : 0;
}

void install_handler() {
  static std::once_flag once;
  std::call_once(once, [] {
    XErrorHandler before = XSetErrorHandler(on_error);
    std::lock_guard lock(errors().mutex);
    errors().previous = before;
  });
}

}  // namespace

std::optional<Connection> Connection::open(const std::string& name) {
  install_handler();
  Display* d = XOpenDisplay(name.empty() ? nullptr : name.c_str());
  if (!d) return std::nullopt;
  {
    std::lock_guard lock(errors().mutex);
    errors().first[d] = std::nullopt;
  }
  return Connection(d);
}

Connection::Connection(Connection&& other) noexcept
    : display_(std::exchange(other.display_, nullptr)) {}

Connection::~Connection() {
  if (!display_) return;
  XCloseDisplay(display_);
  std::lock_guard lock(errors().mutex);
  errors().first.erase(display_);
}

std::optional<unsigned char> Connection::sync_error() {
  XSync(display_, False);
  std::lock_guard lock(errors().mutex);
  return std::exchange(errors().first[display_], std::nullopt);
}

bool Connection::wait(int ms, int other_fd) const {
  if (XPending(display_) > 0) return true;
  pollfd fds[2] = {{fd(), POLLIN, 0}, {other_fd, POLLIN, 0}};
  return ::poll(fds, other_fd >= 0 ? 2 : 1, ms) > 0;
}

}  // namespace jvr_platform::x11

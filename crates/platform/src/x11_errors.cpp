#include "x11_errors.hpp"

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <mutex>
#include <set>
#include <utility>

namespace jvr_platform::x11::errors {
namespace {

struct Routes {
  std::mutex mutex;
  std::map<Display*, std::optional<unsigned char>> kept;
  std::map<Display*, bool> ignored;
  std::map<Display*, std::function<void()>> survived;
  std::set<Display*> lost;
};

// Never destroyed: connections of the program's static services close after other statics.
Routes& routes() {
  static Routes* r = new Routes;
  return *r;
}

int on_error(Display* d, XErrorEvent* e) {
  Routes& all = routes();
  {
    std::lock_guard lock(all.mutex);
    if (auto it = all.kept.find(d); it != all.kept.end()) {
      if (!it->second) it->second = e->error_code;
      return 0;
    }
    if (all.ignored.contains(d)) return 0;
  }
  // An error on another connection (the window layer's) is told and the program carries on:
  // Xlib's default handler would end it for a request on a window that just closed.
  char text[256] = {};
  XGetErrorText(d, e->error_code, text, sizeof text);
  std::fprintf(stderr, "X error on the window connection, carried on: %s (request %d.%d)\n", text,
               int(e->request_code), int(e->minor_code));
  return 0;
}

// A lost server ends the process at once. Xlib's own handler calls exit(), which runs the
// process's exit handlers on whichever thread met the loss: on a helper thread that another
// thread is joining, or while that thread closes its display, they wait for each other forever.
int on_io_error(Display* d) {
  std::function<void()> on_lost;
  {
    Routes& all = routes();
    std::lock_guard lock(all.mutex);
    if (auto it = all.survived.find(d); it != all.survived.end()) {
      // Xlib tells every later failed request again: the loss is told once.
      if (!all.lost.insert(d).second) return 0;
      on_lost = it->second;
    }
  }
  if (on_lost) {
    std::fprintf(stderr, "the connection to the X server was closed; the program carries on\n");
    on_lost();
    return 0;
  }
  const char* name = d ? DisplayString(d) : nullptr;
  std::fprintf(stderr, "the X server \"%s\" went away\n", name ? name : "");
  std::_Exit(1);
}

void install() {
  static std::once_flag once;
  std::call_once(once, [] {
    XSetIOErrorHandler(on_io_error);
    XSetErrorHandler(on_error);
  });
}

}  // namespace

void route() {
  install();
}

void keep(Display* d) {
  install();
  std::lock_guard lock(routes().mutex);
  routes().kept[d] = std::nullopt;
}

void ignore(Display* d) {
  install();
  std::lock_guard lock(routes().mutex);
  routes().ignored[d] = true;
}

namespace {

void do_nothing_on_signal(int) {}

// A request written after the server closed the connection raises SIGPIPE, whose default ends
// the process before Xlib meets the loss. A handler that does nothing leaves the write its
// error; unlike an ignored signal, programs started from here get the default back.
void keep_writes_from_ending() {
  static std::once_flag once;
  std::call_once(once, [] {
    struct sigaction now {};
    if (sigaction(SIGPIPE, nullptr, &now) != 0 || now.sa_handler != SIG_DFL) return;
    struct sigaction quiet {};
    quiet.sa_handler = do_nothing_on_signal;
    sigemptyset(&quiet.sa_mask);
    quiet.sa_flags = SA_RESTART;
    sigaction(SIGPIPE, &quiet, nullptr);
  });
}

}  // namespace

void survive_loss(Display* d, std::function<void()> on_lost) {
  install();
  keep_writes_from_ending();
  {
    std::lock_guard lock(routes().mutex);
    routes().survived[d] = std::move(on_lost);
  }
  // Xlib's own exit after the handler is left out: the connection is dead from then on, and
  // its owner replaces it.
  XSetIOErrorExitHandler(
      d, [](Display*, void*) {}, nullptr);
}

bool lost(Display* d) {
  std::lock_guard lock(routes().mutex);
  return routes().lost.contains(d);
}

void forget(Display* d) {
  std::lock_guard lock(routes().mutex);
  routes().kept.erase(d);
  routes().ignored.erase(d);
  routes().survived.erase(d);
  routes().lost.erase(d);
}

std::optional<unsigned char> take(Display* d) {
  std::lock_guard lock(routes().mutex);
  return std::exchange(routes().kept[d], std::nullopt);
}

}  // namespace jvr_platform::x11::errors

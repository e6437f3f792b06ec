#pragma once
// The network watcher: keeps the adapter route of the program's settings current.

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <thread>

#include "jvr_engine/net/route.hpp"

namespace skerrydownloadmanager::netwatch {

// Takes each information line the watcher logs.
using LogSink = std::function<void(std::string)>;
// Asks the window to draw again, so its next frame sees a changed route.
using Repaint = std::function<void()>;

// The route an adapter setting gives now: blank (after trimming) gives Any.
jvr_engine::net::Route compute(std::string_view setting);

// How the log shows a route: "any", "<text> down", or the label with the IPv4 and IPv6
// addresses as "Some(<address>)" or "None".
std::string describe(const jvr_engine::net::Route& route);

// Re-checks the route every second on a thread of its own ("netwatch"), started by the first
// route() call and stopped and joined when the watcher goes.
class NetWatch {
 public:
  explicit NetWatch(LogSink log = {});
  ~NetWatch();
  NetWatch(const NetWatch&) = delete;
  NetWatch& operator=(const NetWatch&) = delete;

  // The current route for the setting; a new setting is computed at once. The first non-empty
  // `ui` is kept and asked to repaint whenever the thread publishes a changed route.
  jvr_engine::net::Route route(std::string_view setting, const Repaint& ui = {});

  struct State;

 private:
  std::shared_ptr<State> state_;
  std::jthread thread_;
};

}  // namespace skerrydownloadmanager::netwatch

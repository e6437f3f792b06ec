#include "skerrydownloadmanager/netwatch/netwatch.hpp"

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <optional>
#include <utility>

#include "jvr_engine/net/adapters.hpp"
#include "kiln_tasks/thread.hpp"
#include "kiln_text/ascii.hpp"

namespace skerrydownloadmanager::netwatch {

using jvr_engine::net::Route;

struct NetWatch::State {
  std::mutex mutex;
  std::condition_variable_any wake;  // only to end the sleep early when the watcher goes
  std::string setting;
  Route route;
  Repaint ui;
  bool started = false;
  LogSink log;
};

namespace {

using namespace std::chrono_literals;

template <class A>
std::string debug_form(const std::optional<A>& address) {
  return address ? "Some(" + address->to_string() + ")" : "None";
}

void watch(std::stop_token stop, const std::shared_ptr<NetWatch::State>& state) {
  while (true) {
    std::string setting;
    {
      std::unique_lock lock(state->mutex);
      state->wake.wait_for(lock, stop, 1s, [] { return false; });
      if (stop.stop_requested()) return;
      setting = state->setting;
    }
    // Listing adapters can take a moment: the UI thread must not wait for it.
    Route fresh = compute(setting);
    Repaint ui;
    std::optional<std::string> line;
    {
      const std::lock_guard lock(state->mutex);
      // A route computed for a setting that has since changed is stale.
      if (state->setting != setting || state->route == fresh) continue;
      line = "network adapter: " + describe(fresh);
      state->route = std::move(fresh);
      ui = state->ui;
    }
    // Outside the lock, so that neither callback can deadlock against route().
    if (state->log) state->log(std::move(*line));
    if (ui) ui();
  }
}

}  // namespace

Route compute(std::string_view setting) {
  const std::string_view trimmed = kiln_text::trim_ascii(setting);
  if (trimmed.empty()) return Route::Any{};
  return jvr_engine::net::route_for(setting, jvr_engine::net::adapters());
}

std::string describe(const Route& route) {
  if (route.is_any()) return "any";
  if (const auto* down = route.get_if<Route::Unavailable>()) return down->text + " down";
  const auto& binding = *route.get_if<Route::Bound>()->binding;
  return binding.label + " " + debug_form(binding.ipv4) + " " + debug_form(binding.ipv6);
}

NetWatch::NetWatch(LogSink log) : state_(std::make_shared<State>()) {
  state_->log = std::move(log);
}

NetWatch::~NetWatch() {
  thread_.request_stop();
  if (thread_.joinable()) thread_.join();
}

Route NetWatch::route(std::string_view setting, const Repaint& ui) {
  const std::lock_guard lock(state_->mutex);
  if (setting != state_->setting || !state_->started) {
    state_->setting = std::string(setting);
    state_->route = compute(setting);
  }
  if (!state_->ui && ui) state_->ui = ui;
  if (!state_->started) {
    state_->started = true;
    // A watch that throws, or gets no thread, leaves the route as last worked out; its owner's
    // log is told (the log is set once, before, and read without the lock).
    auto told = [state = state_](const kiln_tasks::Fault& fault) {
      if (state->log) state->log(std::string(fault.place.name()) + ": " + fault.text());
    };
    thread_ = kiln_tasks::start_thread("netwatch", std::move(told), watch, state_);
  }
  return state_->route;
}

}  // namespace skerrydownloadmanager::netwatch

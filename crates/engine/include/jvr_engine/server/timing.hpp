#pragma once
// Timing of connections without their name look-up. The look-up time of an attempt travels in
// an Attempt passed down to the resolver, as Asio coroutines have no task-local values.

#include <asio/awaitable.hpp>
#include <chrono>
#include <utility>

#include "jvr_engine/server/seen.hpp"

namespace jvr_engine::server {

// One timed connection attempt: its start and the look-up time spent inside it.
class Attempt {
 public:
  Attempt() : started_(std::chrono::steady_clock::now()) {}

  void add_dns(std::chrono::nanoseconds elapsed) { dns_ += elapsed; }
  std::chrono::nanoseconds dns() const { return dns_; }
  // The time since the start without the look-up, zero when the look-up took longer.
  std::chrono::nanoseconds spent(
      std::chrono::steady_clock::time_point now = std::chrono::steady_clock::now()) const;

 private:
  std::chrono::steady_clock::time_point started_;
  std::chrono::nanoseconds dns_{0};
};

// Adds a look-up's time to the attempt it ran in; nothing outside a timed attempt (nullptr).
void dns_spent(Attempt* attempt, std::chrono::nanoseconds elapsed);

// A connector wrapped by Timed: inner(Attempt&, args...) gives an awaitable of a result that
// tests true on success (a std::expected); results pass through unchanged.
template <class Inner>
class TimedService {
 public:
  TimedService(Inner inner, ServerSeen seen) : inner_(std::move(inner)), seen_(std::move(seen)) {}

  template <class... Args>
  auto operator()(Args... args) const {
    return run(inner_, seen_, std::move(args)...);
  }

 private:
  template <class... Args>
  static auto run(Inner inner, ServerSeen seen, Args... args)
      -> decltype(inner(std::declval<Attempt&>(), std::move(args)...)) {
    Attempt attempt;
    auto result = co_await inner(attempt, std::move(args)...);
    if (result) seen.connected_in(attempt.spent());
    co_return result;
  }

  Inner inner_;
  ServerSeen seen_;
};

// The layer that times every connection of a client into its record.
class Timed {
 public:
  explicit Timed(ServerSeen seen) : seen_(std::move(seen)) {}

  template <class Inner>
  TimedService<Inner> layer(Inner inner) const {
    return TimedService<Inner>(std::move(inner), seen_);
  }

 private:
  ServerSeen seen_;
};

}  // namespace jvr_engine::server

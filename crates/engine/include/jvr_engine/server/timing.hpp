#pragma once
// Timing of connections without their name look-up.

#include <asio/awaitable.hpp>
#include <utility>

#include "jvr_engine/dns/attempt.hpp"
#include "jvr_engine/server/seen.hpp"

namespace jvr_engine::server {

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
      -> decltype(inner(std::declval<dns::Attempt&>(), std::move(args)...)) {
    dns::Attempt attempt;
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

#pragma once
// The look-up time of a connection attempt travels in an Attempt passed down to the resolver, as
// Asio coroutines have no task-local values.

#include <chrono>

namespace jvr_engine::dns {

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

}  // namespace jvr_engine::dns

#pragma once
// The timing of one request: what it received since when, and how long the disk writer held it
// up, so that speed tests look at network time only.

#include <chrono>
#include <cstdint>

namespace jvr_engine::download {

class Shared;

struct Pace {
  using Clock = std::chrono::steady_clock;

  std::uint64_t bytes = 0;
  Clock::time_point start = Clock::now();
  Clock::duration waited{};
  // When the request last received bytes.
  Clock::time_point heard = start;

  // Adds a hold-up that ended at `now`; one of 50 ms or more is the run's last wait.
  void hold_up(Shared& shared, Clock::duration d, Clock::time_point now);
  // Time since start less the hold-ups; zero when they are longer.
  Clock::duration on_net(Clock::time_point now = Clock::now()) const;
};

}  // namespace jvr_engine::download

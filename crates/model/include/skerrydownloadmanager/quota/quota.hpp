#pragma once
// The download limit's count: bytes received within a sliding window of time.

#include <chrono>
#include <cstdint>
#include <deque>
#include <string>

#include "skerrydownloadmanager/clock/clock.hpp"

namespace skerrydownloadmanager::quota {

using Clock = std::chrono::steady_clock;

// The limit of the settings: `mb` MiB within `hours` hours, each 0 counting as 1.
struct Limit {
  std::uint64_t bytes = 0;
  std::chrono::seconds window{0};
};
Limit limit_of(std::uint32_t mb, std::uint32_t hours);

class Quota {
 public:
  // Received bytes join the newest sample while it is under a second old, so there is at most
  // one sample per second.
  void add(Clock::time_point now, std::uint64_t bytes);
  // Drops the samples that are `window` whole seconds old or older; the sum of the rest.
  std::uint64_t used(Clock::time_point now, std::chrono::seconds window);
  // When the sum falls below `limit` as old samples leave the window; now when it is below
  // already or no sample brings it below.
  Clock::time_point room_at(Clock::time_point now, std::chrono::seconds window,
                            std::uint64_t limit) const;

 private:
  struct Sample {
    Clock::time_point at;
    std::uint64_t bytes = 0;
  };
  std::deque<Sample> samples_;
};

// The local time at which there is room again, as the limit notice writes it: "3:05 PM" in
// English, else "15:05".
std::string room_text(Clock::time_point room, Clock::time_point now);
std::string clock_text(const clock::LocalTime& at, bool english);

}  // namespace skerrydownloadmanager::quota

#pragma once
// The armed turn-off of the computer: the countdown window shows it and may be cancelled.

#include <chrono>

#include "skerrydownloadmanager/queue/queue.hpp"

namespace skerrydownloadmanager::dialogs {

struct TurnOffCountdown {
  std::chrono::steady_clock::time_point deadline;
  bool force = false;
  queue::TurnOff kind = queue::TurnOff::ShutDown;

  bool operator==(const TurnOffCountdown&) const = default;
};

}  // namespace skerrydownloadmanager::dialogs

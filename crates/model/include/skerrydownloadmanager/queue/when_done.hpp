#pragma once
// What the computer and the program do when a download or a queue is done.

#include <optional>

#include "skerrydownloadmanager/queue/queue.hpp"

namespace skerrydownloadmanager::queue {

struct WhenDone {
  bool hang_up = false;
  bool exit = false;
  bool force = false;  // closes programs that hold up a turn-off; only with one
  std::optional<TurnOff> turn_off;

  bool operator==(const WhenDone&) const = default;
};

}  // namespace skerrydownloadmanager::queue

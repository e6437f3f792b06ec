#pragma once
// The armed turn-off of the computer: the countdown window shows it and may be cancelled; when
// it runs out, or on "Turn off now", the action is carried out.

#include <chrono>
#include <cstdint>
#include <string>
#include <vector>

#include "jvr_toolkit/ui.hpp"
#include "skerrydownloadmanager/dialogs/window.hpp"
#include "skerrydownloadmanager/queue/queue.hpp"

namespace skerrydownloadmanager::dialogs {

struct TurnOffCountdown {
  std::chrono::steady_clock::time_point deadline;
  bool force = false;
  queue::TurnOff action = queue::TurnOff::ShutDown;

  // Done: turn off now; closed: do not turn off.
  Outcome<Nothing> show(tk::Ui& main);

  bool operator==(const TurnOffCountdown&) const = default;
};

// The whole seconds the countdown shows for the time left: a fraction over a millisecond
// counts as one more.
std::uint64_t seconds_shown(std::chrono::steady_clock::duration remaining);

// The power call for the action, as the argument list of the system's service manager. A
// forced action ignores the programs that hold it up, never the clean shutdown itself.
std::vector<std::string> turn_off_argv(queue::TurnOff action, bool force);

// Carries the action out on a worker thread; a failure is told as a notice.
void execute(const TurnOffCountdown& countdown);

}  // namespace skerrydownloadmanager::dialogs

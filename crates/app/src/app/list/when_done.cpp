// What the controller does to the computer when a download or a queue is done.
#include <algorithm>
#include <utility>

#include "app/core/app_log.hpp"
#include "jvr_platform/dial_up.hpp"
#include "skerrydownloadmanager/app/app.hpp"
#include "skerrydownloadmanager/dialogs/turn_off.hpp"
#include "skerrydownloadmanager/launch/launch.hpp"

namespace skerrydownloadmanager::app {
namespace {

// The user sees the countdown this long and may cancel it; nothing turns the computer off at
// once.
constexpr auto kCountdown = std::chrono::seconds(30);

std::string_view what_happens(queue::TurnOff kind) {
  switch (kind) {
    case queue::TurnOff::Sleep:
      return "go to sleep";
    case queue::TurnOff::Hibernate:
      return "hibernate";
    case queue::TurnOff::ShutDown:
      break;
  }
  return "shut down";
}

}  // namespace

void App::when_done(const queue::WhenDone& request) {
  if (request.hang_up && links.dial_up) {
    launch::spawn("rasdial", [dial = links.dial_up] { dial->hang_up(); });
  }
  if (request.turn_off) {
    // A newer request replaces a pending one and starts its 30 seconds again.
    frames.turn_off =
        dialogs::TurnOffCountdown{Clock::now() + kCountdown, request.force, *request.turn_off};
    log().info("when done: the computer will {} in 30 seconds unless the countdown is cancelled",
               what_happens(*request.turn_off));
    return;
  }
  if (request.exit) {
    log().info("when done: exit");
    quit();
  }
}

void App::turn_off_tick() {
  // The window's countdown carries the action out itself when it runs out.
  if (!frames.turn_off || !frames.headless) return;
  const Clock::duration remaining = frames.turn_off->deadline - Clock::now();
  if (remaining > Clock::duration::zero()) {
    next_frame_ = std::min(next_frame_, remaining);
    return;
  }
  turn_off_now();
}

void App::turn_off_now() {
  if (!frames.turn_off) return;
  const dialogs::TurnOffCountdown countdown = *std::exchange(frames.turn_off, std::nullopt);
  log().info("turn off: {}", queue::to_string(countdown.action));
  dialogs::execute(countdown);
}

bool App::cancel_turn_off() {
  if (!frames.turn_off) return false;
  frames.turn_off = std::nullopt;
  log().info("turn off: cancelled");
  return true;
}

}  // namespace skerrydownloadmanager::app

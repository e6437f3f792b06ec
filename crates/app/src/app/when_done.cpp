// What the controller does to the computer when a download or a queue is done, and the end of
// a queue's run.
#include <algorithm>
#include <utility>

#include "app_log.hpp"
#include "jvr_platform/dial_up.hpp"
#include "skerrydownloadmanager/app/app.hpp"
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

// Whether a queue's run is over: each of its downloads is complete, gone, or failed with no
// retries left.
bool run_over(const queue::Queue& q, const std::map<std::uint64_t, queue::Member>& members) {
  for (const std::uint64_t id : q.items) {
    const queue::Member m = member_in(members, id);
    if (m.state == queue::Member::State::Done) continue;
    if (m.state == queue::Member::State::Failed && q.schedule.retries &&
        m.attempts >= *q.schedule.retries) {
      continue;
    }
    return false;
  }
  return true;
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

void App::finish_queues(Clock::time_point now) {
  // Most frames no queue runs; the members of a long list are then not looked at.
  if (std::ranges::none_of(list.queues, &queue::Queue::running)) return;
  const auto standing = members(now);
  for (auto& q : list.queues) {
    if (!q.running) continue;
    for (const std::uint64_t id : q.items) {
      if (member_in(standing, id).state == queue::Member::State::Running) q.worked = true;
    }
    if (!run_over(q, standing)) continue;
    q.running = false;
    links.list_dirty = true;
    // A queue that had nothing to download did nothing the user waits for: turning the
    // computer off or ending the program then would only surprise.
    if (!std::exchange(q.worked, false)) {
      log().info("queue {}: nothing to download; its when-done actions do not run", q.name);
      continue;
    }
    log().info("queue {}: done", q.name);
    if (q.schedule.open_when_done) launch::open(*q.schedule.open_when_done);
    when_done(queue::when_done_of(q.schedule));
  }
}

}  // namespace skerrydownloadmanager::app

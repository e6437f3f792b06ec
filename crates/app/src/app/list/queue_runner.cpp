// The queue runner: queues start and stop at their times, start their downloads within their
// limits, retry the failed ones and end with their when-done actions; then the wake timer and
// the keep-awake request follow the queues.
#include <algorithm>

#include "app/core/app_log.hpp"
#include "skerrydownloadmanager/app/app.hpp"
#include "skerrydownloadmanager/launch/launch.hpp"
#include "skerrydownloadmanager/options/sound.hpp"
#include "skerrydownloadmanager/queue/runner.hpp"

namespace skerrydownloadmanager::app {

void App::play_event_sound(Sound which) {
  const auto& [on, file] = list.settings.sounds[static_cast<std::size_t>(which)];
  if (on && !file.empty()) options::play_sound(file);
}

void App::tick_queues() {
  tick_queues_at(clock::now_known(), Clock::now());
}

void App::tick_queues_at(const std::optional<clock::LocalTime>& local, Clock::time_point now) {
  // Start and stop times: each is seen once, on the first tick after it.
  if (!local) {
    work.last_tick_secs.reset();
  } else {
    const std::uint32_t now_secs = local->seconds_of_day;
    const std::uint32_t prev = work.last_tick_secs.value_or(now_secs);
    work.last_tick_secs = now_secs;
    for (std::size_t i = 0; i < list.queues.size(); ++i) {
      const auto& schedule = list.queues[i].schedule;
      const auto start = schedule.start_at ? queue::seconds_of(*schedule.start_at) : std::nullopt;
      if (start && queue::crossed(prev, now_secs, *start) &&
          queue::starts_on(schedule, queue::crossed_on(prev, now_secs, *start, local->date))) {
        list.queues[i].running = true;
      }
      const auto stop = schedule.stop_at ? queue::seconds_of(*schedule.stop_at) : std::nullopt;
      if (stop && queue::crossed(prev, now_secs, *stop)) stop_queue(i);
    }
  }

  for (std::size_t i = 0; i < list.queues.size(); ++i) {
    if (!list.queues[i].running) continue;
    for (const std::uint64_t id : queue::to_start(list.queues[i], members(now), now))
      start(id, false);
    const auto standing = members(now);
    auto& q = list.queues[i];
    if (std::ranges::any_of(q.items, [&](std::uint64_t id) {
          return queue::member_at(standing, id).state == queue::Member::State::Running;
        })) {
      q.worked = true;
    }
    if (!queue::finished(q, standing)) continue;
    q.running = false;
    links.list_dirty = true;
    queue_done(i);
  }

  work.wake.sync(list.queues, local, now);
  const bool downloading = std::ranges::any_of(live_rows(), [&](std::size_t at) {
    return list.items[at].status == model::Status::Downloading;
  });
  work.wake.keep_awake(wake::why_awake(list.queues, downloading), now);
}

void App::queue_done(std::size_t index) {
  play_event_sound(Sound::QueueEnded);
  auto& q = list.queues[index];
  // A queue that had nothing to download did nothing the user waits for: turning the computer
  // off or ending the program then would only surprise.
  if (!std::exchange(q.worked, false)) {
    log().info("queue {}: nothing to download; its when-done actions do not run", q.name);
    return;
  }
  log().info("queue {}: done", q.name);
  if (q.schedule.open_when_done) launch::open(*q.schedule.open_when_done);
  when_done(queue::when_done_of(q.schedule));
}

}  // namespace skerrydownloadmanager::app

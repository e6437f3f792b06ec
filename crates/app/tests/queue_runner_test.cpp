// The queue runner's start and stop times over the controller's own state, at local times the
// test gives.
#include <gtest/gtest.h>

#include "app_fixture.hpp"
#include "scripted_job.hpp"

namespace skerrydownloadmanager::app {
namespace {

using namespace std::chrono;
using namespace std::chrono_literals;

// A local reading of the wall time, UTC being the zone.
clock::LocalTime at(int y, unsigned mo, unsigned d, int h, int mi, int s) {
  return clock::with_offset(
      sys_days{year{y} / month{mo} / day{d}} + hours{h} + minutes{mi} + seconds{s}, 0);
}

class QueueRunnerTest : public AppTest {};

// The cases pin down the window a tick looks at. With a start at 8:00:00, the pair 7:59:59 and
// 8:00:00 fires, but 8:00:00 and 8:00:01 does not: the earlier reading is left out and the later
// one counts. A first tick has no earlier reading, so it fires nothing.
TEST_F(QueueRunnerTest, StartAndStopTimesAreSeenOnceBetweenTwoTicks) {
  // 2025-03-03 is a Monday.
  constexpr std::array<bool, 7> kMondays{false, true, false, false, false, false, false};
  struct Case {
    const char* what;
    std::optional<queue::TimeOfDay> start, stop;
    // Index 1 is Monday, as kMondays and the dates below show. The mask limits the start time
    // alone: the stop case runs on Thursday 2025-03-06 with kMondays and still stops the queue.
    std::array<bool, 7> days;
    bool running_before;
    // An empty reading makes the runner forget the one before it. In the last case 8:00:01
    // therefore counts as a first tick, and the start at 8:00:00 is passed over.
    std::vector<std::optional<clock::LocalTime>> ticks;
    bool running_after;
  };
  const std::array<bool, 7> all{true, true, true, true, true, true, true};
  // A time belongs to the day it falls on, not to the day of the tick that sees it: Monday
  // 23:59:30 still fires when the next tick comes on Tuesday at 0:00:05. When start and stop fall
  // into one tick the stop wins, so the queue ends up not running.
  const Case cases[] = {
      {"the start between two ticks",
       queue::TimeOfDay{8, 0, 0},
       {},
       all,
       false,
       {at(2025, 3, 3, 7, 59, 59), at(2025, 3, 3, 8, 0, 0)},
       true},
      {"not again on the next tick",
       queue::TimeOfDay{8, 0, 0},
       {},
       all,
       false,
       {at(2025, 3, 3, 8, 0, 0), at(2025, 3, 3, 8, 0, 1)},
       false},
      {"no catching up at the first tick",
       queue::TimeOfDay{8, 0, 0},
       {},
       all,
       false,
       {at(2025, 3, 3, 8, 5, 0)},
       false},
      {"Monday 23:59:30 seen on Tuesday",
       queue::TimeOfDay{23, 59, 30},
       {},
       kMondays,
       false,
       {at(2025, 3, 3, 23, 59, 20), at(2025, 3, 4, 0, 0, 5)},
       true},
      {"not on a day left unticked",
       queue::TimeOfDay{8, 0, 0},
       {},
       kMondays,
       false,
       {at(2025, 3, 4, 7, 59, 59), at(2025, 3, 4, 8, 0, 0)},
       false},
      {"the stop on every day",
       queue::TimeOfDay{22, 0, 0},
       queue::TimeOfDay{6, 0, 0},
       kMondays,
       true,
       {at(2025, 3, 6, 5, 59, 59), at(2025, 3, 6, 6, 0, 0)},
       false},
      {"start and stop in one tick",
       queue::TimeOfDay{8, 0, 0},
       queue::TimeOfDay{8, 0, 0},
       all,
       false,
       {at(2025, 3, 3, 7, 59, 59), at(2025, 3, 3, 8, 0, 0)},
       false},
      {"the local time lost in between",
       queue::TimeOfDay{8, 0, 0},
       {},
       all,
       false,
       {at(2025, 3, 3, 7, 59, 59), std::nullopt, at(2025, 3, 3, 8, 0, 1)},
       false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    store::Loaded loaded;
    // One download stopped by hand keeps the queue from finishing; one runs, started by hand.
    loaded.items.push_back(item(1, "https://a.example/held"));
    loaded.items.back().status = model::Status::Stopped;
    loaded.items.push_back(item(2, "https://a.example/running"));
    auto a = make(std::move(loaded));
    a->frames.held.insert(1);
    // The scripted job stands in for a real transfer of row 2, and the handle shows afterwards
    // whether the runner cancelled it.
    auto job = run_scripted(*a, 2);
    auto& q = a->list.queues.front();
    q.items = {1, 2};
    q.files_at_once = 1;
    q.schedule.start_at = c.start;
    q.schedule.stop_at = c.stop;
    q.schedule.days = c.days;
    // The flag is set directly because start_queue would also release the held download, which the
    // last check needs to find still held.
    q.running = c.running_before;
    for (const auto& tick : c.ticks)
      a->tick_queues_at(tick, steady_clock::now());
    EXPECT_EQ(a->list.queues.front().running, c.running_after);
    // A stop cancels the queue's running download, also one started by hand.
    EXPECT_EQ(job->cancelled, c.stop.has_value());
    // A start by time does not release the download stopped by hand.
    EXPECT_TRUE(a->frames.held.contains(1));
  }
}

// A command differs from a start time in that it clears the hold. The second half follows the end
// of the run: poll sees the only download complete, the queue stops, and exit_when_done turns that
// into quitting.
TEST_F(QueueRunnerTest, AStartByCommandReleasesTheQueueAndAFinishedRunEndsOnce) {
  store::Loaded loaded;
  loaded.items.push_back(item(1, "https://a.example/v"));
  loaded.items.back().status = model::Status::Stopped;
  auto a = make(std::move(loaded));
  a->frames.held.insert(1);
  auto& q = a->list.queues.front();
  q.items = {1};
  q.schedule.exit_when_done = true;
  // The run is scripted before the queue starts, so the queue has its one download under way
  // without a network.
  auto job = run_scripted(*a, 1);
  a->start_queue(0);
  EXPECT_FALSE(a->frames.held.contains(1));
  EXPECT_TRUE(a->list.queues.front().running);
  // This changes just what the job will report; the controller learns of it in the poll that
  // follows.
  job->next.state = jvr_engine::download::RunState::Complete;
  a->poll();
  EXPECT_FALSE(a->list.queues.front().running);
  EXPECT_TRUE(a->frames.quitting);
}

}  // namespace
}  // namespace skerrydownloadmanager::app

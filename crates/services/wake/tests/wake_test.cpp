// The wake module: next starts and wakes, the wake timer's plan and the keep-awake holder, over
// stand-in timers and holds.
#include "skerrydownloadmanager/wake/wake.hpp"

#include <gtest/gtest.h>

#include <cerrno>
#include <condition_variable>
#include <mutex>
#include <thread>

#include "jvr_test/zone.hpp"

namespace skerrydownloadmanager::wake {
namespace {

using namespace std::chrono;
using namespace std::chrono_literals;

// Builds a local time without any zone, so the same call serves as a schedule's moment and as the
// present moment.
local_seconds wall(int y, unsigned mo, unsigned d, int h, int mi, int s = 0) {
  return local_days{year{y} / month{mo} / day{d}} + hours{h} + minutes{mi} + seconds{s};
}

// The ticked days stay at the Schedule's default; the cases below need Wednesday and Thursday
// ticked in it.
queue::Schedule daily(std::uint8_t h, std::uint8_t m, std::uint8_t s = 0) {
  queue::Schedule schedule;
  schedule.start_at = queue::TimeOfDay{h, m, s};
  return schedule;
}

using jvr_test::Zone;

// A queue that wakes the computer for its schedule.
queue::Queue waking(const char* name, queue::Schedule schedule) {
  auto q = queue::Queue::make(name, false);
  q.schedule = std::move(schedule);
  q.schedule.wake = true;
  return q;
}

TEST(WakeTimes, NextStartAndTheWakeForIt) {
  // 2025-03-05 is a Wednesday.
  auto wednesdays = daily(8, 0);
  // The flags run from Sunday, so index 3 is Wednesday.
  wednesdays.days = {false, false, false, true, false, false, false};
  auto no_day = daily(8, 0);
  no_day.days = {};
  auto yesterday = daily(8, 0);
  yesterday.once = queue::Date{2025, 3, 4};
  auto no_such_date = daily(8, 0);
  // Its case runs at 1 February, so the empty result comes from the impossible date and not from a
  // date that has passed.
  no_such_date.once = queue::Date{2025, 2, 31};
  auto on_its_date = daily(8, 0);
  on_its_date.once = queue::Date{2025, 3, 9};
  queue::Schedule no_time;
  struct Case {
    const char* what;
    queue::Schedule schedule;
    local_seconds now;
    std::optional<local_seconds> start;
  };
  const Case cases[] = {
      {"a second before", daily(8, 0), wall(2025, 3, 5, 7, 59, 59), wall(2025, 3, 5, 8, 0)},
      {"at the start: tomorrow", daily(8, 0), wall(2025, 3, 5, 8, 0), wall(2025, 3, 6, 8, 0)},
      {"the only day, passed", wednesdays, wall(2025, 3, 5, 9, 0), wall(2025, 3, 12, 8, 0)},
      {"no day ticked", no_day, wall(2025, 3, 5, 7, 0), std::nullopt},
      {"once, yesterday", yesterday, wall(2025, 3, 5, 7, 0), std::nullopt},
      {"once, 31 February", no_such_date, wall(2025, 2, 1, 7, 0), std::nullopt},
      {"once, days ahead", on_its_date, wall(2025, 3, 5, 9, 0), wall(2025, 3, 9, 8, 0)},
      {"no start time", no_time, wall(2025, 3, 5, 7, 0), std::nullopt},
      {"a start time out of range", daily(24, 0), wall(2025, 3, 5, 7, 0), std::nullopt},
  };
  // The trace puts the case's description into a failure message, as all cases share one
  // expectation.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(next_start(c.schedule, c.now), c.start);
  }

  // Under a minute away the computer is woken at the start itself.
  EXPECT_EQ(wake_for(wall(2025, 3, 5, 8, 0, 30), wall(2025, 3, 5, 7, 59, 45)),
            wall(2025, 3, 5, 8, 0, 30));
  // One minute before 08:05 is 08:04, still ahead of 07:59:45.
  EXPECT_EQ(wake_for(wall(2025, 3, 5, 8, 5), wall(2025, 3, 5, 7, 59, 45)), wall(2025, 3, 5, 8, 4));
  // The boundary: 08:04 is now and not after it, so the wake falls back to the start.
  EXPECT_EQ(wake_for(wall(2025, 3, 5, 8, 5), wall(2025, 3, 5, 8, 4)), wall(2025, 3, 5, 8, 5));
}

TEST(WakeTimes, TheEarliestWakingQueueNamesTheWake) {
  const auto queue_of = [](const char* name, queue::Schedule schedule, bool wakes) {
    auto q = waking(name, std::move(schedule));
    // waking() has switched the flag on, so it is overwritten afterwards.
    q.schedule.wake = wakes;
    return q;
  };
  const auto now = wall(2025, 3, 5, 7, 0);
  // Both queues want 08:59; the one listed first gives its name.
  EXPECT_EQ(next_wake({queue_of("a", daily(9, 0), true), queue_of("b", daily(9, 0), true)}, now),
            (Wanted{wall(2025, 3, 5, 8, 59), "a"}));
  // The later queue is listed first, so position alone cannot give the right answer, and the 07:30
  // queue would win if its cleared wake flag were ignored.
  EXPECT_EQ(next_wake({queue_of("late", daily(9, 0), true), queue_of("soon", daily(8, 0), true),
                       queue_of("no wake", daily(7, 30), false)},
                      now),
            (Wanted{wall(2025, 3, 5, 7, 59), "soon"}));
  EXPECT_EQ(next_wake({queue_of("no wake", daily(7, 30), false)}, now), std::nullopt);
}

TEST(WakeSupport, TheStandInNamesAndTheAlarmClock) {
  EXPECT_EQ(support_named("timers-off"), Support::TimersOff);
  EXPECT_EQ(support_named("battery-off"), Support::BatteryOff);
  EXPECT_EQ(support_named("not-on-battery"), Support::NotOnBattery);
  EXPECT_EQ(support_named("needs-admin"), Support::NeedsAdmin);
  EXPECT_EQ(support_named("no-alarm"), Support::NoAlarm);
  EXPECT_EQ(support_named("mac-admin"), Support::MacAdmin);
  EXPECT_EQ(support_named("supported"), std::nullopt);

  EXPECT_EQ(support_of(0, true), Support::Supported);
  EXPECT_EQ(support_of(EPERM, true), Support::NeedsAdmin);
  // Any error other than EPERM means no alarm, even with a wake alarm present.
  EXPECT_EQ(support_of(EINVAL, true), Support::NoAlarm);
  EXPECT_EQ(support_of(0, false), Support::NoAlarm);

  for (const Support s :
       {Support::TimersOff, Support::BatteryOff, Support::Supported, Support::NotOnBattery})
    EXPECT_TRUE(can_tick(s));
  for (const Support s : {Support::NeedsAdmin, Support::NoAlarm, Support::MacAdmin})
    EXPECT_FALSE(can_tick(s));
}

// A Waker over a stand-in timer, the zone's real conversions and a recorded log.
struct Rig {
  // One entry per call to the timer, with nullopt for a cancel. Refused calls are recorded as
  // well, so the size counts attempts.
  std::vector<std::optional<std::pair<sys_seconds, std::string>>> armed;
  std::vector<std::string> log;
  Support support = Support::Supported;
  std::optional<std::string> refuse;  // the timer's error
  bool convert = true;                // false: the clock has not converted yet
  Waker waker;

  // The hooks capture this, so a Rig has to stay where it was built; copying or moving it would
  // leave them pointing at the old object.
  explicit Rig(HoldFn hold = nullptr) {
    Hooks hooks;
    hooks.arm = [this](std::optional<std::pair<sys_seconds, std::string>> plan)
        -> std::expected<void, std::string> {
      armed.push_back(plan);
      if (refuse) return std::unexpected(*refuse);
      return {};
    };
    hooks.support = [this] { return support; };
    hooks.exact_utc = [this](local_seconds at) {
      // The default answer carries no instant, and sync hands nothing to the timer for it.
      if (!convert) return clock::ExactUtc{};
      // A wall time the zone skips, as when the clocks go forward, has no UTC instant and is
      // reported as no_such_time.
      const auto utc = to_utc(at);
      return utc ? clock::ExactUtc{clock::Exact::known, *utc}
                 : clock::ExactUtc{clock::Exact::no_such_time, {}};
    };
    hooks.log = [this](bool warning, const std::string& line) {
      // The prefix keeps the level in the recorded text, so tests can tell warnings from plain
      // lines.
      log.push_back((warning ? "W " : "I ") + line);
    };
    waker = Waker(std::move(hold), std::move(hooks));
  }
  // The clock's reading of a Berlin wall time.
  static clock::LocalTime at(local_seconds wall) {
    // The wall time must exist in the zone, since the result is dereferenced unchecked. The
    // callers set the Berlin zone first, as the conversion depends on it.
    const sys_seconds utc = *to_utc(wall);
    return clock::with_offset(utc, clock::system_offset(utc));
  }
};

// Walks one Waker through a single timeline, so each step depends on the state left by the one
// before; t0 plus an offset is the steady time and day() the wall clock.
TEST(WakeTimer, ThePlanFollowsTheNextStart) {
  Zone zone("Europe/Berlin");
  const std::vector<queue::Queue> queues{waking("Main download queue", daily(8, 5))};
  Rig rig;
  const auto t0 = steady_clock::now();
  const auto day = [](int h, int m, int s = 0) { return Rig::at(wall(2025, 3, 5, h, m, s)); };

  // The clock thread has not converted the wake time yet: nothing this tick.
  rig.convert = false;
  rig.waker.sync(queues, day(8, 3), t0);
  EXPECT_TRUE(rig.armed.empty());
  rig.convert = true;
  rig.waker.sync(queues, std::nullopt, t0);  // the local time unknown
  EXPECT_TRUE(rig.armed.empty());

  // The same t0 works here because the two calls above returned before recording a hand-over.
  rig.waker.sync(queues, day(8, 3), t0);
  ASSERT_EQ(rig.armed.size(), 1u);
  // 08:04 in Berlin in March is 07:04 UTC.
  EXPECT_EQ(rig.armed[0], std::make_pair(sys_seconds{sys_days{2025y / March / 5} + 7h + 4min},
                                         std::string("Main download queue")));
  ASSERT_EQ(rig.log.size(), 1u);
  EXPECT_EQ(rig.log[0],
            "I wake: the computer wakes at 2025-03-05 07:04:00 UTC for the queue "
            "\"Main download queue\"");
  EXPECT_TRUE(rig.waker.timer_set);

  // Unchanged: handed again only once a minute, and not logged again.
  rig.waker.sync(queues, day(8, 3, 30), t0 + 30s);
  // The steady time moves to the very edge of the 60 s window, while the wall clock stops a second
  // short of 08:04 so that the plan does not change.
  rig.waker.sync(queues, day(8, 3, 59), t0 + 60s);
  EXPECT_EQ(rig.armed.size(), 1u);
  // At 61 s the same plan is handed over again, but only a changed plan is logged.
  rig.waker.sync(queues, day(8, 3, 59), t0 + 61s);
  EXPECT_EQ(rig.armed.size(), 2u);
  EXPECT_EQ(rig.log.size(), 1u);

  // At the wake time the start itself is the wake, armed at once.
  rig.waker.sync(queues, day(8, 4), t0 + 62s);
  ASSERT_EQ(rig.armed.size(), 3u);
  EXPECT_EQ(rig.armed[2]->first, sys_seconds{sys_days{2025y / March / 5} + 7h + 5min});
  // After the start, the next day's wake.
  rig.waker.sync(queues, day(8, 5), t0 + 63s);
  ASSERT_EQ(rig.armed.size(), 4u);
  EXPECT_EQ(rig.armed[3]->first, sys_seconds{sys_days{2025y / March / 6} + 7h + 4min});
  // The wakes at 07:04 and 07:05 UTC and the next day's at 07:04 gave one line each; the resync
  // gave none.
  EXPECT_EQ(rig.log.size(), 3u);

  // No waking queue: the timer is cancelled once.
  rig.waker.sync({}, day(8, 6), t0 + 64s);
  ASSERT_EQ(rig.armed.size(), 5u);
  EXPECT_EQ(rig.armed[4], std::nullopt);
  EXPECT_EQ(rig.log.back(), "I wake: no wake set");
  EXPECT_FALSE(rig.waker.timer_set);
  // The window is long over, yet with nothing wanted and no timer set the call ends before the
  // timer is reached.
  rig.waker.sync({}, day(8, 8), t0 + 200s);
  EXPECT_EQ(rig.armed.size(), 5u);
}

TEST(WakeTimer, NoTimerWithoutSupportAndEachNewErrorLoggedOnce) {
  Zone zone("Europe/Berlin");
  const std::vector<queue::Queue> queues{waking("q", daily(8, 5))};
  const auto t0 = steady_clock::now();
  const auto now = Rig::at(wall(2025, 3, 5, 7, 0));

  Rig admin;
  admin.support = Support::NeedsAdmin;
  // Support is checked before the timer is called, so lacking it counts as no wake and not as an
  // error.
  admin.waker.sync(queues, now, t0);
  EXPECT_TRUE(admin.armed.empty());
  EXPECT_FALSE(admin.waker.wake_error);

  // A set timer is cancelled when the support goes.
  Rig gone;
  gone.waker.sync(queues, now, t0);
  gone.support = Support::NoAlarm;
  // The start moves to 09:00 to change the plan. With the same plan a second later, sync would
  // return before looking at the support.
  gone.waker.sync({waking("q", daily(9, 0))}, now, t0 + 1s);
  ASSERT_EQ(gone.armed.size(), 2u);
  EXPECT_EQ(gone.armed[1], std::nullopt);
  EXPECT_FALSE(gone.waker.timer_set);

  Rig failing;
  failing.refuse = "timerfd_settime failed (22)";
  // Steps of 61 s get past the resync window, so each round is a real attempt: three calls to the
  // timer, but one warning for the same error.
  for (int i = 0; i < 3; ++i)
    failing.waker.sync(queues, now, t0 + seconds(61 * i));
  EXPECT_EQ(failing.armed.size(), 3u);
  EXPECT_EQ(
      failing.log,
      (std::vector<std::string>{"W wake: could not set the wake: timerfd_settime failed (22)"}));
  EXPECT_EQ(failing.waker.wake_error, "timerfd_settime failed (22)");
  // A success in between clears it, so it is logged again.
  failing.refuse.reset();
  // The last attempt was at 122 s, so at 200 s the unchanged plan is due for another.
  failing.waker.sync(queues, now, t0 + 200s);
  EXPECT_FALSE(failing.waker.wake_error);
  failing.refuse = "timerfd_settime failed (22)";
  failing.waker.sync(queues, now, t0 + 300s);
  EXPECT_EQ(failing.log.size(), 2u);
}

// A hold that answers as told and counts what it was asked.
struct FakeHold {
  // Guards asked and stuck, which the holder's thread and the test both touch.
  std::mutex lock;
  std::condition_variable go_on;
  std::vector<std::optional<std::string>> asked;
  bool grant = true;
  bool stuck = false;  // the system does not answer until let go

  // The returned function keeps a pointer to this object, so each test declares its hold before
  // the Rig, which is then destroyed first.
  HoldFn fn() {
    return [this](std::optional<std::string> reason) {
      std::unique_lock guard(lock);
      asked.push_back(reason);
      // Waiting releases the lock, so count() and let_go() still work while the answer is held
      // back. The request is recorded before the wait and is already counted by then.
      go_on.wait(guard, [this] { return !stuck; });
      return grant;
    };
  }
  void let_go() {
    std::lock_guard guard(lock);
    stuck = false;
    go_on.notify_all();
  }
  std::size_t count() {
    std::lock_guard guard(lock);
    return asked.size();
  }
};

// Ticks at one moment until the holder has its answer.
void settle(Waker& waker, const Why& why, steady_clock::time_point now) {
  const auto give_up = steady_clock::now() + 60s;
  waker.keep_awake(why, now);
  while (waker.holder.asking() && steady_clock::now() < give_up) {
    std::this_thread::sleep_for(1ms);
    // Another tick with the same reason lets the Waker take in an answer that has arrived.
    waker.keep_awake(why, now);
  }
}

TEST(KeepAwake, HoldsForTheReasonAndLetsGo) {
  FakeHold hold;
  Rig rig(hold.fn());
  const Why downloading{Why::Kind::Downloading, {}};
  const auto t0 = steady_clock::now();
  settle(rig.waker, downloading, t0);
  EXPECT_TRUE(rig.waker.awake);
  // The reason is unchanged and already held, so the count stays at one.
  settle(rig.waker, downloading, t0 + 1s);
  EXPECT_EQ(hold.count(), 1u);
  EXPECT_EQ(rig.log, (std::vector<std::string>{
                         "I wake: keeping the computer awake: Skerry Download Manager is "
                         "downloading"}));

  // A new reason is held at once.
  settle(rig.waker, Why{Why::Kind::Queue, "Main download queue"}, t0 + 2s);
  EXPECT_EQ(hold.count(), 2u);
  EXPECT_EQ(rig.log.back(),
            "I wake: keeping the computer awake: Skerry Download Manager is running the queue "
            "\"Main download queue\"");

  // The Waker reports itself not awake at once, but the release reaches the hold on the holder's
  // thread, hence the wait for a third request below.
  rig.waker.keep_awake(Why{}, t0 + 3s);
  EXPECT_FALSE(rig.waker.awake);
  EXPECT_EQ(rig.log.back(), "I wake: no longer keeping the computer awake");
  const auto until = steady_clock::now() + 60s;
  while (hold.count() < 3 && steady_clock::now() < until)
    std::this_thread::sleep_for(1ms);
  // The holder's thread may still be using the hold, so the list is read under its lock.
  std::lock_guard guard(hold.lock);
  ASSERT_EQ(hold.asked.size(), 3u);
  EXPECT_EQ(hold.asked[2], std::nullopt);
}

TEST(KeepAwake, ARefusedHoldIsTriedEveryFiveSecondsThenEveryMinute) {
  FakeHold hold;
  hold.grant = false;
  Rig rig(hold.fn());
  const Why why{Why::Kind::Downloading, {}};
  const auto t0 = steady_clock::now();
  // Twelve tries five seconds apart; a tick in between sends nothing.
  for (int i = 0; i < 12; ++i) {
    SCOPED_TRACE(i);
    // The tries fall at 0, 5, up to 55 s. The second settle, four seconds after each, must leave
    // the count as it was.
    settle(rig.waker, why, t0 + seconds(5 * i));
    EXPECT_EQ(hold.count(), std::size_t(i + 1));
    settle(rig.waker, why, t0 + seconds(5 * i + 4));
    EXPECT_EQ(hold.count(), std::size_t(i + 1));
  }
  EXPECT_EQ(rig.waker.refusals, 12u);
  // The twelfth refusal came at 55 s, and from then on the gap is a minute: 59 s later nothing is
  // sent, at 60 s the thirteenth try goes out.
  settle(rig.waker, why, t0 + 55s + 59s);
  EXPECT_EQ(hold.count(), 12u);
  settle(rig.waker, why, t0 + 55s + 60s);
  EXPECT_EQ(hold.count(), 13u);
  EXPECT_FALSE(rig.waker.awake);
  // Nothing was held, so nothing is said of letting go.
  rig.waker.keep_awake(Why{}, t0 + 200s);
  EXPECT_TRUE(rig.log.empty());
}

TEST(KeepAwake, WhileTheSystemDoesNotAnswerNothingMoreIsAskedAndTheEndGivesUp) {
  FakeHold hold;
  hold.stuck = true;
  Rig rig(hold.fn());
  const auto t0 = steady_clock::now();
  rig.waker.keep_awake(Why{Why::Kind::Downloading, {}}, t0);
  // Ten seconds on and with a new reason, either of which would otherwise bring a new request, but
  // the first one is still unanswered.
  rig.waker.keep_awake(Why{Why::Kind::Queue, "q"}, t0 + 10s);
  EXPECT_TRUE(rig.waker.holder.asking());
  EXPECT_EQ(rig.waker.holder.orders_sent, 1u);
  // The hold is still stuck, so this can only end by its time limit, which is kept short for the
  // test.
  rig.waker.clear_within(50ms);
  EXPECT_EQ(rig.log.back(),
            "W wake: the system hasn't answered within 50ms; JVR's hold ends with it");
  hold.let_go();
  // The thread then takes the release; the hold must outlive it.
  const auto until = steady_clock::now() + 60s;
  while (hold.count() < 2 && steady_clock::now() < until)
    std::this_thread::sleep_for(1ms);
  // The download's request and the release make two; the queue's reason never reached the hold.
  EXPECT_EQ(hold.count(), 2u);
}

TEST(KeepAwake, TheEndLetsGoWithoutAWarningWhenTheThreadAnswers) {
  FakeHold hold;
  Rig rig(hold.fn());
  settle(rig.waker, Why{Why::Kind::Downloading, {}}, steady_clock::now());
  ASSERT_TRUE(rig.waker.awake);
  rig.waker.clear();
  // No waiting loop is needed here: clear() returns after the thread has passed the release on.
  EXPECT_EQ(hold.count(), 2u);
  for (const auto& line : rig.log)
    EXPECT_FALSE(line.starts_with("W ")) << line;

  // An empty Waker starts no thread and waits for nothing.
  Waker empty;
  empty.keep_awake(Why{Why::Kind::Downloading, {}}, steady_clock::now());
  EXPECT_FALSE(empty.holder.asking());
  empty.clear();
}

}  // namespace
}  // namespace skerrydownloadmanager::wake

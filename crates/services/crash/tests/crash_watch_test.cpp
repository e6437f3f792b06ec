// The freeze watchdog's judgement over fake clocks and counters: slow halves, freezes, a
// computer that slept, and the windows of each UI pass.
#include <gtest/gtest.h>

#include "crash/watch.hpp"

namespace skerrydownloadmanager::crash {
namespace {

using jvr_crash::protocol::Busy;
using jvr_crash::protocol::Freeze;

// In milliseconds, like the clock readings.
constexpr std::uint64_t kHour = 3'600'000;

// Covers both sides of the slow limit and the two flags. A frozen half is announced and also
// timed, while a half after a wake is announced without the monitor being told.
TEST(CrashWatch, HalfEnds) {
  struct Case {
    std::uint64_t took;
    bool waking;
    bool frozen;
    std::vector<Line> lines;
    bool answers;
  };
  // Stamp 1001 means the half began at 1000, so an end at 1000 + took lasts exactly that long.
  const Marks logic{1001, 0, Step::commands};
  const std::vector<Case> cases{
      {499, false, false, {}, false},
      {500,
       false,
       false,
       {{Level::info, "a slow frame: its logic took 500 ms (at the commands that came in)"}},
       false},
      {12'034,
       false,
       true,
       {{Level::warn, "the window answers again"},
        {Level::info, "a slow frame: its logic took 12034 ms (at the commands that came in)"}},
       true},
      {20,
       true,
       false,
       {{Level::warn, "the window answers again (the computer had just woken)"}},
       false},
  };
  for (const Case& c : cases) {
    // No limit is passed, so the default of 500 ms applies: 499 is silent, 500 is logged.
    const Ended end = ended(logic.stamp, 1000 + c.took, logic, c.waking, c.frozen);
    EXPECT_EQ(end.lines, c.lines) << c.took;
    EXPECT_EQ(end.answers, c.answers) << c.took;
  }
  // No half ran: nothing is timed.
  EXPECT_TRUE(ended(0, 90'000, logic, false, false).lines.empty());
  // A benchmark's tighter bound logs the shorter halves too.
  EXPECT_EQ(
      ended(logic.stamp, 1000 + 100, logic, false, false, 100).lines,
      (std::vector<Line>{
          {Level::info, "a slow frame: its logic took 100 ms (at the commands that came in)"}}));
  // One millisecond under the tighter bound stays silent.
  EXPECT_TRUE(ended(logic.stamp, 1000 + 99, logic, false, false, 100).lines.empty());
}

// What all the looks of one run gave, in order; waking_at holds the monotonic times at which the
// waking flag was raised.
struct Watched {
  std::vector<Line> lines;
  std::vector<Freeze> freezes;
  std::vector<std::uint64_t> waking_at;
};

// A logic half from 1000 ms on, looked at every 500 ms until `until`; the wall clock jumps an
// hour at `sleep` (the monotonic clock stands still meanwhile). The window thread uses half of
// the time and a fault every 100 ms.
Watched watch_half(std::uint64_t until, std::optional<std::uint64_t> sleep, Usage::Outcome outcome,
                   std::uint32_t ui_thread = 77) {
  // Both clocks start at 0, so the first tick sees a gap of 500 ms, well under a sleep.
  Watch watch(0, 0, ui_thread);
  Watched out;
  for (std::uint64_t mono = 500; mono <= until; mono += 500) {
    // The hour stays added from then on, so a single tick sees the jump: 3,600,500 ms, logged as
    // 3600 s.
    const std::uint64_t wall = mono + (sleep && mono >= *sleep ? kHour : 0);
    // At 1000 there is no stamp yet; the first look that sees the half is at 1500, which makes
    // that the baseline.
    const Marks marks{mono > 1000 ? 1001u : 0u, 0, Step::commands};
    const auto usage = [&] { return Usage{outcome, mono / 2, mono / 100}; };
    Look look = watch.look(mono, wall, marks, usage);
    for (Line& l : look.lines)
      out.lines.push_back(std::move(l));
    if (look.freeze) out.freezes.push_back(*look.freeze);
    if (look.waking) out.waking_at.push_back(mono);
  }
  return out;
}

// Up to 8900 the last tick is at 8500, only 7500 ms into the half, so nothing is logged. The tick
// at 9000 is the first to reach 8 s.
TEST(CrashWatch, FreezesOnceAtEightSeconds) {
  EXPECT_TRUE(watch_half(8'900, std::nullopt, Usage::Outcome::ok).lines.empty());

  const Watched frozen = watch_half(20'000, std::nullopt, Usage::Outcome::ok);
  // From 1500 to 9000 the CPU time goes from 750 to 4500 ms and the faults from 15 to 90, hence
  // 3750 of 7500 ms and 75 faults.
  const std::vector<Line> lines{
      {Level::error,
       "the window stopped responding (8 s into a frame, in its logic, at the "
       "commands that came in)"},
      // The baseline is the first look at the half, at 1500 ms.
      {Level::warn, "the window thread ran 3750 of 7500 ms meanwhile (75 page faults)"}};
  EXPECT_EQ(frozen.lines, lines);
  // Ticks go on to 20000 with the same stamp, yet there is one freeze.
  ASSERT_EQ(frozen.freezes.size(), 1u);
  EXPECT_EQ(frozen.freezes[0],
            (Freeze{77, true, 8, Busy{7500, 3750, 75}, "the commands that came in"}));
}

// The freeze is reported in each case; only the detail about the thread varies. Failed counters
// leave the faults unknown, while a failed sample or thread 0 leaves out the busy part and its log
// line. For thread 0 the sampler isn't even called, though it would answer ok.
TEST(CrashWatch, WhatTheWindowThreadDidIsKnownOnlyWhenReadable) {
  struct Case {
    Usage::Outcome outcome;
    std::uint32_t ui_thread;
    std::optional<Busy> busy;
  };
  const std::vector<Case> cases{
      {Usage::Outcome::counters_failed, 77, Busy{7500, 3750, std::nullopt}},
      {Usage::Outcome::failed, 77, std::nullopt},
      {Usage::Outcome::ok, 0, std::nullopt},
  };
  for (const Case& c : cases) {
    // Ends on the very tick that finds the freeze.
    const Watched watched = watch_half(9'000, std::nullopt, c.outcome, c.ui_thread);
    ASSERT_EQ(watched.freezes.size(), 1u);
    EXPECT_EQ(watched.freezes[0].busy, c.busy);
    EXPECT_EQ(watched.freezes[0].ui_thread, c.ui_thread);
    EXPECT_EQ(watched.lines.size(), c.busy ? 2u : 1u);
    if (c.busy) {
      EXPECT_EQ(watched.lines[1].text,
                "the window thread ran 3750 of 7500 ms meanwhile (unknown page faults)");
    }
  }
}

// The sleep shows at 2500, which becomes both the wake and the new baseline. The half has then run
// 8 s at 10500, which gives the warning, and the freeze waits until 2500 + 60000 + 8000 = 70500.
// Between 2500 and 70500 the CPU time grows from 1250 to 35250 ms and the faults from 25 to 705.
TEST(CrashWatch, AnHourAsleepGivesTheHalfAMinuteOfGrace) {
  const Watched watched = watch_half(80'000, 2'500, Usage::Outcome::ok);
  const std::vector<Line> lines{
      {Level::info, "the computer woke (the freeze watchdog's tick took 3600 s)"},
      {Level::warn,
       "the window hasn't answered for 8 s, since the computer woke (in its logic, "
       "at the commands that came in): reported if it still doesn't 68 s after the "
       "wake"},
      {Level::error,
       "the window stopped responding (68 s into a frame, in its logic, at the "
       "commands that came in)"},
      // The baseline is taken again at the wake.
      {Level::warn, "the window thread ran 34000 of 68000 ms meanwhile (680 page faults)"}};
  EXPECT_EQ(watched.lines, lines);
  // One entry: the warning isn't repeated on the ticks between 10500 and the freeze.
  EXPECT_EQ(watched.waking_at, std::vector<std::uint64_t>{10'500});
  ASSERT_EQ(watched.freezes.size(), 1u);
  // Counted from the wake, with the grace included, not from the start of the half.
  EXPECT_EQ(watched.freezes[0].seconds, 68u);
}

// The last case changes the whole set at once, to fix the order of the lines: the opened window
// first, then the closed ones by name.
TEST(CrashWatch, WindowsOpenAndCloseBetweenPasses) {
  const Names main{"main"};
  const Names both{"main", "properties-3"};
  EXPECT_TRUE(window_changes(main, main).empty());
  EXPECT_EQ(window_changes(both, main),
            (std::vector<Line>{{Level::info, "window opened: properties-3"}}));
  EXPECT_EQ(window_changes(Names{"find"}, both),
            (std::vector<Line>{{Level::info, "window opened: find"},
                               {Level::info, "window closed: main"},
                               {Level::info, "window closed: properties-3"}}));
}

}  // namespace
}  // namespace skerrydownloadmanager::crash

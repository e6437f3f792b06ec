/*
 * Decides from numbers passed in, without reading a clock itself, whether a frame half is frozen,
 * slow or merely held up by a wake. Watch::look() runs once a tick and keeps the previous
 * readings, the last wake and the stamps it has already spoken of, so that a long half is noted
 * and reported once each. ended() judges a half when it finishes, and window_changes() compares
 * two UI passes. They return log lines and flags for the caller to act on.
 */
#include "watch.hpp"

#include <fmt/format.h>
#include <algorithm>

namespace skerrydownloadmanager::crash {
namespace {

// All three are in milliseconds. The gap is six ticks of 500 ms, so a tick that is a little late
// isn't taken for a sleep.
constexpr std::uint64_t kSleptGap = 3'000;
constexpr std::uint64_t kFrozen = 8'000;
constexpr std::uint64_t kWakeGrace = 60'000;

// Stops at zero: a wall clock set back between ticks gives no gap instead of a huge unsigned one.
std::uint64_t less(std::uint64_t a, std::uint64_t b) {
  return a > b ? a - b : 0;
}

std::string_view half(std::uint8_t part) {
  return part == 0 ? "logic" : "UI";
}

// With counters_failed the CPU time still holds; only the page faults are missing.
bool usable(const Usage& u) {
  return u.outcome != Usage::Outcome::failed;
}

}  // namespace

Look Watch::look(std::uint64_t mono, std::uint64_t wall, const Marks& marks,
                 const std::function<Usage()>& usage) {
  Look out;
  const std::uint64_t gap_mono = less(mono, last_mono_);
  const std::uint64_t gap_wall = less(wall, last_wall_);
  last_mono_ = mono;
  last_wall_ = wall;
  // Either clock may show the gap: the monotonic one can stand still during sleep, while the wall
  // clock jumps.
  if (gap_mono > kSleptGap || gap_wall > kSleptGap) {
    out.lines.push_back({Level::info, fmt::format("the computer woke (the freeze watchdog's tick "
                                                  "took {} s)",
                                                  std::max(gap_mono, gap_wall) / 1000)});
    woke_ = true;
    woke_at_ = mono;
    // Dropped so that the CPU use is measured from the wake, not across the sleep.
    baseline_.reset();
  }
  const std::uint64_t stamp = marks.stamp;
  // Nothing runs, or this half was already reported as frozen.
  if (stamp == 0 || stamp == reported_) return out;
  if (!baseline_ || baseline_->stamp != stamp)
    baseline_ = Baseline{ui_thread_ != 0 ? usage() : Usage{}, mono, stamp};
  // Stamps are the start plus one, which keeps 0 free for "none".
  const std::uint64_t start = stamp - 1;
  // Both count from the wake if it came after the start, but the grace adds 60 s. Started at 1000
  // and woken at 2500, a half reaches 8 s of run at 10500 and 8 s of graced time at 70500. A half
  // that starts after the grace is over gets none.
  const std::uint64_t run = less(mono, woke_ ? std::max(start, woke_at_) : start);
  const std::uint64_t graced = less(mono, woke_ ? std::max(start, woke_at_ + kWakeGrace) : start);
  const std::string_view label = crash::label(marks.step);
  if (graced >= kFrozen) {
    reported_ = stamp;
    out.lines.push_back({Level::error, fmt::format("the window stopped responding ({} s into a "
                                                   "frame, in its {}, at {})",
                                                   run / 1000, half(marks.part), label)});
    std::optional<jvr_crash::protocol::Busy> busy;
    if (usable(baseline_->usage) && ui_thread_ != 0) {
      if (const Usage now = usage(); usable(now)) {
        busy = jvr_crash::protocol::Busy{less(mono, baseline_->at),
                                         less(now.cpu_ms, baseline_->usage.cpu_ms), std::nullopt};
        if (now.outcome == Usage::Outcome::ok && baseline_->usage.outcome == Usage::Outcome::ok)
          busy->faults = less(now.faults, baseline_->usage.faults);
        out.lines.push_back(
            {Level::warn,
             fmt::format("the window thread ran {} of {} ms meanwhile ({} page faults)",
                         busy->cpu_ms, busy->wall_ms,
                         busy->faults ? std::to_string(*busy->faults) : "unknown")});
      }
    }
    out.freeze =
        jvr_crash::protocol::Freeze{ui_thread_, true, run / 1000, busy, std::string(label)};
  } else if (run >= kFrozen && stamp != noted_) {
    // Remembered by stamp, so the warning isn't repeated on each tick of the grace.
    noted_ = stamp;
    out.waking = true;
    out.lines.push_back(
        {Level::warn,
         fmt::format("the window hasn't answered for {} s, since the computer woke (in its {}, at "
                     "{}): reported if it still doesn't {} s after the wake",
                     run / 1000, half(marks.part), label, (kWakeGrace + kFrozen) / 1000)});
  }
  return out;
}

Ended ended(std::uint64_t old, std::uint64_t now, const Marks& marks, bool waking, bool frozen,
            std::uint64_t slow) {
  Ended out;
  // With old 1001 and now 1500 the half took 500 ms.
  const std::uint64_t elapsed = old == 0 ? 0 : less(now, old - 1);
  if (frozen) {
    out.lines.push_back({Level::warn, "the window answers again"});
    out.answers = true;
  } else if (waking) {
    out.lines.push_back({Level::warn, "the window answers again (the computer had just woken)"});
  }
  if (old != 0 && elapsed >= slow)
    out.lines.push_back({Level::info, fmt::format("a slow frame: its {} took {} ms (at {})",
                                                  half(marks.part), elapsed, label(marks.step))});
  return out;
}

std::vector<Line> window_changes(const Names& current, const Names& previous) {
  std::vector<Line> out;
  if (current == previous) return out;
  // Names are sorted sets, so the lines come out in alphabetical order, openings before closings.
  for (const std::string& name : current)
    if (!previous.contains(name)) out.push_back({Level::info, "window opened: " + name});
  for (const std::string& name : previous)
    if (!current.contains(name)) out.push_back({Level::info, "window closed: " + name});
  return out;
}

}  // namespace skerrydownloadmanager::crash

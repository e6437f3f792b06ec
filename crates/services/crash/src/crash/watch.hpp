#pragma once
// The freeze watchdog's judgement, apart from its clocks and counters: what one look at the
// running frame half, and the end of a half, log and send. The thread around it reads the real
// clocks; tests feed it their own.

#include <cstdint>
#include <functional>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "jvr_crash/protocol/notes.hpp"
#include "skerrydownloadmanager/crash/crash.hpp"

namespace skerrydownloadmanager::crash {

// The window thread's work so far: its CPU time and the process's page faults.
struct Usage {
  enum class Outcome : std::uint8_t { ok, counters_failed, failed };
  Outcome outcome = Outcome::failed;
  std::uint64_t cpu_ms = 0;
  std::uint64_t faults = 0;
};

enum class Level : std::uint8_t { info, warn, error };
struct Line {
  Level level = Level::info;
  std::string text;
  bool operator==(const Line&) const = default;
};

// What the window thread last marked: the stamp of its running half (0: none), the half and
// the step.
struct Marks {
  std::uint64_t stamp = 0;
  std::uint8_t part = 1;
  Step step = Step::frame_start;
};

// What one look found.
struct Look {
  std::vector<Line> lines;
  bool waking = false;  // a long half just after a wake, not frozen yet
  // The half is frozen: the note to send (after the lines are flushed) before the dump.
  std::optional<jvr_crash::protocol::Freeze> freeze;
};

class Watch {
 public:
  Watch(std::uint64_t mono, std::uint64_t wall, std::uint32_t ui_thread)
      : last_mono_(mono), last_wall_(wall), ui_thread_(ui_thread) {}

  // One tick at these clock readings; `usage` samples the window thread.
  Look look(std::uint64_t mono, std::uint64_t wall, const Marks& marks,
            const std::function<Usage()>& usage);

 private:
  struct Baseline {
    Usage usage;
    std::uint64_t at = 0;
    std::uint64_t stamp = 0;
  };
  std::uint64_t last_mono_;
  std::uint64_t last_wall_;
  std::uint32_t ui_thread_;
  bool woke_ = false;
  std::uint64_t woke_at_ = 0;
  std::uint64_t reported_ = 0;
  std::uint64_t noted_ = 0;
  std::optional<Baseline> baseline_;
};

// The end of a half whose stamp was `old` (0: none ran), at `now`, with the flags the watchdog
// left; a slow half is blamed on `marks.step`, the step that took longest. `answers` tells
// whether the monitor hears "answers again".
struct Ended {
  std::vector<Line> lines;
  bool answers = false;
};
// A half of `slow` ms or longer is logged as a slow frame.
inline constexpr std::uint64_t kSlowFrame = 500;
Ended ended(std::uint64_t old, std::uint64_t now, const Marks& marks, bool waking, bool frozen,
            std::uint64_t slow = kSlowFrame);

using Names = std::set<std::string, std::less<>>;
// "window opened:" and "window closed:" lines between two UI passes' sets.
std::vector<Line> window_changes(const Names& current, const Names& previous);

}  // namespace skerrydownloadmanager::crash

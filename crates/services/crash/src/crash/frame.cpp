// The frame code's marks for the freeze watchdog, the windows of each UI pass, the clocks and
// the crash tests that stall the window thread.
#include <unistd.h>

#include <array>
#include <chrono>
#include <cstdlib>
#include <ctime>
#include <set>
#include <string>
#include <utility>

#include "marks.hpp"
#include "skerrydownloadmanager/crash/crash.hpp"
#include "watchdog.hpp"

namespace skerrydownloadmanager::crash {
namespace {

using namespace std::chrono_literals;

constexpr std::array<std::string_view, 18> kLabels{
    "the start of the frame",
    "the commands that came in",
    "the network settings",
    "asking whether a screen reader listens",
    "the network adapter's watch",
    "the download limits",
    "the downloads' progress",
    "the remote torrents",
    "the update check",
    "the clipboard's watch",
    "the tray icon",
    "the taskbar button's progress",
    "the crash monitor's record",
    "the torrents",
    "the theme",
    "the title bar's colour",
    "drawing the main window",
    "the dialogs",
};

struct Windows {
  Names current;
  Names previous;
};
thread_local Windows windows_drawn;

// The step of the running half that took longest so far, which a slow half is blamed on.
struct Slowest {
  Step current = Step::frame_start;
  std::uint64_t since = 0;
  Step step = Step::frame_start;
  std::uint64_t took = 0;

  void close(std::uint64_t now) {
    const std::uint64_t spent = now > since ? now - since : 0;
    if (spent >= took) {
      took = spent;
      step = current;
    }
  }
};
thread_local Slowest slowest;

std::uint64_t ms_of(const timespec& t) {
  return static_cast<std::uint64_t>(t.tv_sec) * 1000 +
         static_cast<std::uint64_t>(t.tv_nsec) / 1'000'000;
}

// The monotonic reading of the first call; the clock stands still while the computer sleeps.
std::uint64_t epoch_ms() {
  static const std::uint64_t epoch = [] {
    timespec t{};
    ::clock_gettime(CLOCK_MONOTONIC, &t);
    return ms_of(t);
  }();
  return epoch;
}

// A benchmark that holds frames to a tighter bound sets JVR_SLOW_FRAME_MS to have the shorter
// ones logged too; read once.
std::uint64_t slow_frame_ms() {
  static const std::uint64_t slow = [] {
    const char* text = std::getenv("JVR_SLOW_FRAME_MS");
    if (text == nullptr) return kSlowFrame;
    char* end = nullptr;
    const unsigned long long value = std::strtoull(text, &end, 10);
    return end != text && *end == '\0' && value > 0 ? std::uint64_t(value) : kSlowFrame;
  }();
  return slow;
}

void stretch_begin(std::uint8_t part) {
  const std::uint64_t now = now_ms();
  marks::PART.store(part);
  marks::STEP.store(0);
  marks::FRAME_START.store(now + 1);
  slowest = Slowest{Step::frame_start, now, Step::frame_start, 0};
}

void stretch_end() {
  const std::uint64_t old = marks::FRAME_START.exchange(0);
  const std::uint64_t now = now_ms();
  slowest.close(now);
  Marks at = marks::read();
  at.step = slowest.step;
  const bool waking = marks::WAKING.exchange(false);
  const bool frozen = marks::FROZEN.exchange(false);
  const Ended end = ended(old, now, at, waking, frozen, slow_frame_ms());
  log_lines(end.lines);
  if (end.answers) answers_again();
}

}  // namespace

std::string_view label(Step step) {
  const auto at = static_cast<std::size_t>(step);
  return at < kLabels.size() ? kLabels[at] : kLabels[0];
}

std::uint64_t now_ms() {
  const std::uint64_t epoch = epoch_ms();
  timespec t{};
  ::clock_gettime(CLOCK_MONOTONIC, &t);
  const std::uint64_t now = ms_of(t);
  return now > epoch ? now - epoch : 0;
}

std::uint64_t wall_ms() {
  timespec t{};
  if (::clock_gettime(CLOCK_REALTIME, &t) != 0 || t.tv_sec < 0) return 0;
  return ms_of(t);
}

void logic_begin() {
  stretch_begin(0);
}
void logic_end() {
  stretch_end();
}
void frame_begin() {
  stretch_begin(1);
}
void frame_end() {
  stretch_end();
  Windows& w = windows_drawn;
  log_lines(window_changes(w.current, w.previous));
  w.previous = std::exchange(w.current, {});
}

void step(Step s) {
  marks::STEP.store(static_cast<std::uint8_t>(s));
  const std::uint64_t now = now_ms();
  slowest.close(now);
  slowest.current = s;
  slowest.since = now;
}

void window(std::string_view name) {
  Windows& w = windows_drawn;
  if (!w.current.contains(name)) w.current.emplace(name);
}

void crash_test_spin() {
  const auto until = std::chrono::steady_clock::now() + 12s;
  while (std::chrono::steady_clock::now() < until) {
  }
}

void crash_test_freeze() {
  for (;;)
    ::pause();
}

}  // namespace skerrydownloadmanager::crash

#pragma once
// The wake timer that resumes the computer for a queue's start, and the keep-awake request
// that keeps it from sleeping while a queue runs.

#include <cstdint>
#include <expected>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "jvr_platform/desktop_log.hpp"
#include "jvr_platform/unique_fd.hpp"

namespace jvr_platform::wake {

struct Target {
  std::int64_t utc_seconds = 0;  // since 1970-01-01 00:00 UTC
  std::string label;             // the queue it is for
};

struct Error {
  enum class Kind : std::uint8_t { ThreadGone, NoTimer, SetFailed, CannotWake };
  Kind kind = Kind::ThreadGone;
  std::string text;  // English; the caller translates CannotWake's
  bool operator==(const Error&) const = default;
};

inline constexpr const char* kCannotWake = "This computer can't be woken by a timer";

// One thread ("jvr-wake") that owns a timerfd on CLOCK_REALTIME_ALARM, or CLOCK_REALTIME
// without CAP_WAKE_ALARM, and logs when it goes off.
class WakeTimer {
 public:
  explicit WakeTimer(Log log);
  ~WakeTimer();
  WakeTimer(const WakeTimer&) = delete;
  WakeTimer& operator=(const WakeTimer&) = delete;

  // Arms the timer for the target, replacing an earlier one, or cancels it (none). Waits up to
  // 5 s for the thread's answer. Without the wake alarm the timer still goes off while the
  // computer is awake, and the answer is CannotWake.
  std::expected<void, Error> wake_at(std::optional<Target> target);

  struct Thread;

 private:
  std::shared_ptr<Thread> thread_;
};

// logind's sleep inhibitor, its descriptor held while the computer is kept awake.
class KeepAwake {
 public:
  // None: the system bus.
  explicit KeepAwake(std::optional<std::string> bus_address, Log log);
  // A reason keeps the computer awake (replacing an earlier hold); none lets it sleep.
  void keep_awake(std::optional<std::string> reason);
  bool holding() const;

 private:
  std::optional<std::string> bus_address_;
  Log log_;
  mutable std::mutex mutex_;
  UniqueFd inhibitor_;
};

// The program's timer and hold, made on first use with the log given first.
void set_up(Log log);
std::expected<void, Error> wake_at(std::optional<Target> target);
// Whether the computer is kept awake now.
bool keep_awake(std::optional<std::string> reason);
// The power settings where wake timers are allowed: there is nothing such to open here.
void open_power_options();

}  // namespace jvr_platform::wake

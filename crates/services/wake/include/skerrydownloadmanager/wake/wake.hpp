#pragma once
// Waking the computer for a scheduled queue and keeping it awake while queues and downloads
// run: the next start of a schedule, the one wake timer of the program, and the keep-awake
// request made on a thread of its own ("keep-awake").

#include <chrono>
#include <cstdint>
#include <expected>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "jvr_ipc/channel.hpp"
#include "skerrydownloadmanager/clock/clock.hpp"
#include "skerrydownloadmanager/queue/queue.hpp"

namespace skerrydownloadmanager::wake {

using std::chrono::local_seconds;
using std::chrono::sys_seconds;
using Steady = std::chrono::steady_clock;

// Whether the computer can be woken by a timer here.
enum class Support : std::uint8_t {
  TimersOff,     // on mains power, the power plan forbids wake timers
  BatteryOff,    // on battery, the power plan forbids them
  Supported,     // allowed now
  NotOnBattery,  // allowed now, forbidden on battery
  NeedsAdmin,    // only an administrator can allow them (no CAP_WAKE_ALARM)
  NoAlarm,       // the computer has no wake alarm
  MacAdmin,      // macOS: only an administrator can schedule a wake
};
// Whether a wake timer is still set in this state.
bool can_tick(Support s);
// Asked at most once per 2 s; JVR_TEST_WAKE stands in for the answer in the off-screen mode.
Support support();
// The answer JVR_TEST_WAKE names; none for any other value.
std::optional<Support> support_named(std::string_view value);
// The answer of the alarm clock's test: the error of making an alarm timer (0: it was made)
// and whether the real-time clock has a wake alarm.
Support support_of(int alarm_error, bool has_wake_alarm);

// The first start of the schedule strictly after `now`.
std::optional<local_seconds> next_start(const queue::Schedule& schedule, local_seconds now);
// When to wake the computer for a start: a minute ahead, or at the start when that is nearer.
local_seconds wake_for(local_seconds start, local_seconds now);
struct Wanted {
  local_seconds local;
  std::string queue;
  bool operator==(const Wanted&) const = default;
};
// The earliest wake the waking queues want; the first queue wins a tie.
std::optional<Wanted> next_wake(const std::vector<queue::Queue>& queues, local_seconds now);

// A wake handed to the timer.
struct WakePlan {
  std::string queue;
  sys_seconds utc;
  local_seconds local;
  bool operator==(const WakePlan&) const = default;
};
// Sets the program's wake timer to the instant for the queue, or cancels it; waits at most 5 s.
std::expected<void, std::string> arm(std::optional<std::pair<sys_seconds, std::string>> plan);

// Keeps the computer awake with the reason, or lets it sleep (none); whether that held.
bool hold_awake(std::optional<std::string> reason);
using HoldFn = std::function<bool(std::optional<std::string>)>;

// One order to the keep-awake thread: a reason to hold, none to release.
struct Order {
  std::optional<std::string> reason;
  std::uint64_t number = 0;
};
struct HolderThread {
  jvr_ipc::Sender<Order> orders;
  jvr_ipc::Receiver<std::pair<std::uint64_t, bool>> answers;
};

// The keep-awake thread's feeder: it starts the thread with the first order.
class Holder {
 public:
  Holder() = default;
  // `warn` gets the warnings of a thread that cannot start or does not answer.
  Holder(HoldFn hold_fn, std::function<void(const std::string&)> warn)
      : hold_fn_(std::move(hold_fn)), warn_(std::move(warn)) {}

  // Whether the order was sent; its answer is then awaited.
  bool hold(std::string reason);
  // Whether the order was sent, and its number; its answer is never awaited.
  std::pair<bool, std::uint64_t> release();
  // The awaited answer, when it has come.
  std::optional<bool> answer();
  bool asking() const { return awaited.has_value(); }
  // Releases and waits up to the limit for the answer.
  void release_within(Steady::duration limit);

  std::optional<std::uint64_t> awaited;
  std::uint64_t orders_sent = 0;
  bool held = false;  // the last answer: the system holds the request

 private:
  bool send(Order order);
  std::optional<HolderThread> thread_;
  HoldFn hold_fn_;
  std::function<void(const std::string&)> warn_;
};

// Why the computer is kept awake: the first running queue that wakes the computer, else any
// running download, else nothing.
struct Why {
  enum class Kind : std::uint8_t { Nothing, Queue, Downloading };
  Kind kind = Kind::Nothing;
  std::string queue;
  bool operator==(const Why&) const = default;
};
Why why_awake(const std::vector<queue::Queue>& queues, bool downloading);
// The translated reason text; none for nothing.
std::optional<std::string> reason(const Why& why);

// What the Waker asks of the system; tests put their own in.
struct Hooks {
  std::function<std::expected<void, std::string>(
      std::optional<std::pair<sys_seconds, std::string>>)>
      arm;
  std::function<Support()> support;
  std::function<clock::ExactUtc(local_seconds)> exact_utc;
  std::function<void(bool warning, const std::string& line)> log;
};
// The program's timer, support test, clock and log.
Hooks system_hooks();

// The controller's wake timer and keep-awake state, used on the UI thread only.
class Waker {
 public:
  // Empty: no keep-awake thread can start, and the timer is never touched.
  Waker() = default;
  Waker(HoldFn hold_fn, Hooks hooks);

  // Brings the wake timer in line with the queues; `local` is the clock's now, none until it
  // is known.
  void sync(const std::vector<queue::Queue>& queues, const std::optional<clock::LocalTime>& local,
            Steady::time_point now);
  // Keeps the computer awake for the reason, retrying refusals every 5 s, every 60 s after 12.
  void keep_awake(const Why& why, Steady::time_point now);
  // At the end: cancels the timer and lets the computer sleep, waiting at most the limit.
  void clear() { clear_within(std::chrono::seconds(1)); }
  void clear_within(Steady::duration limit);

  // The wake side.
  std::optional<WakePlan> armed;
  std::optional<std::string> wake_error;
  std::optional<Steady::time_point> synced_at;
  bool timer_set = false;
  // The keep-awake side.
  Holder holder;
  std::optional<std::string> holding_for;
  bool awake = false;
  std::optional<Steady::time_point> tried_at;
  std::uint32_t refusals = 0;

 private:
  void refusal(Steady::time_point now);
  void info(const std::string& line) const;
  void warn(const std::string& line) const;
  Hooks hooks_;
};

}  // namespace skerrydownloadmanager::wake

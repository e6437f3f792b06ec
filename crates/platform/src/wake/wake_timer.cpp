/*
 * Runs a thread that owns a kernel timer on the wall clock, able to wake the computer from sleep
 * where the process has the right to. wake_at() queues a command, raises the waker and waits for
 * the thread's answer through a promise. The thread sleeps on the waker and the timer together,
 * takes the queued commands as a batch and answers them in order. The mutex guards the queue, the
 * stop flag and the raising and replacing of the waker; the timer and label belong to the thread's
 * loop.
 */
#include <poll.h>
#include <sys/timerfd.h>

#include <cerrno>
#include <deque>
#include <future>
#include <thread>

#include "jvr_platform/wake.hpp"
#include "kiln_tasks/thread.hpp"
#include "system_look/waker.hpp"

namespace jvr_platform::wake {

struct WakeTimer::Thread {
  struct Command {
    std::optional<Target> target;
    std::promise<std::expected<void, Error>> reply;
  };

  Log log;
  std::mutex mutex;
  std::deque<Command> commands;
  look::Waker waker;  // raised for each command and for the stop
  bool stop = false;
  // Declared last, so it is destroyed, and joined if still running, before the members that run()
  // uses.
  std::jthread thread;

  void run();
  std::expected<void, Error> handle(int fd, bool can_wake, int create_error,
                                    const std::optional<Target>& target, std::string& label);
};

namespace {

std::string code_text(const char* call, int error) {
  return std::string(call) + " failed (" + std::to_string(error) + ")";
}

}  // namespace

std::expected<void, Error> WakeTimer::Thread::handle(int fd, bool can_wake, int create_error,
                                                     const std::optional<Target>& target,
                                                     std::string& label) {
  if (fd < 0)
    return std::unexpected(Error{Error::Kind::NoTimer, code_text("timerfd_create", create_error)});
  // All zero disarms the timer, which is what a command without a target asks for.
  itimerspec when{};
  if (target) {
    // Zero would disarm: a time at or before 1970 is simply past, and goes off at once.
    when.it_value.tv_sec = target->utc_seconds > 0 ? target->utc_seconds : 0;
    when.it_value.tv_nsec = target->utc_seconds > 0 ? 0 : 1;
  }
  // TFD_TIMER_ABSTIME makes this a point on the wall clock and not a delay. Setting a new time
  // replaces the old one, so there is at most one pending target.
  if (::timerfd_settime(fd, TFD_TIMER_ABSTIME, &when, nullptr) != 0)
    return std::unexpected(Error{Error::Kind::SetFailed, code_text("timerfd_settime", errno)});
  if (!target) return {};
  // Changed only once the timer is set, so a failed command leaves the label of the target still
  // pending.
  label = target->label;
  // The timer is armed even so: this error tells the caller that it goes off only while the
  // computer is awake.
  if (!can_wake) return std::unexpected(Error{Error::Kind::CannotWake, kCannotWake});
  return {};
}

void WakeTimer::Thread::run() {
  bool can_wake = true;
  UniqueFd timer(::timerfd_create(CLOCK_REALTIME_ALARM, TFD_CLOEXEC | TFD_NONBLOCK));
  // Kept for later, since each command gets its answer long after errno has changed. Without a
  // timer the loop still runs, so that commands get this error and not a timeout.
  int create_error = timer ? 0 : errno;
  if (!timer && create_error == EPERM) {
    // No CAP_WAKE_ALARM: the timer still goes off while the computer is awake.
    can_wake = false;
    timer.reset(::timerfd_create(CLOCK_REALTIME, TFD_CLOEXEC | TFD_NONBLOCK));
    create_error = timer ? 0 : errno;
  }
  std::string label;
  for (;;) {
    if (waker.poll_with(timer.get(), POLLIN, std::chrono::minutes(1))) {
      std::uint64_t expirations = 0;
      // The read clears the expiry; otherwise the timer would stay readable and the loop would
      // spin. The descriptor doesn't block, so with nothing to read this fails and logs nothing.
      if (::read(timer.get(), &expirations, sizeof expirations) == sizeof expirations && log)
        log(LogLevel::Info, "wake: the wake timer went off (queue " + label + ")");
    }
    std::deque<Command> todo;
    {
      // The batch is swapped out under the lock, so callers can queue more while the commands are
      // handled.
      std::lock_guard lock(mutex);
      if (stop) return;
      todo.swap(commands);
    }
    for (Command& c : todo)
      c.reply.set_value(handle(timer.get(), can_wake, create_error, c.target, label));
    // The waker stays raised; a fresh one for the next command.
    if (!todo.empty() || waker.raised()) {
      std::lock_guard lock(mutex);
      // Checked again under the lock: a command queued since the swap has raised this very waker,
      // and replacing it would lose that signal. Left raised, it sends the loop round again.
      if (commands.empty() && !stop) waker = look::Waker();
    }
  }
}

WakeTimer::WakeTimer(Log log) : thread_(std::make_shared<Thread>()) {
  thread_->log = std::move(log);
  // Without the thread commands answer that it is gone.
  thread_->thread = kiln_tasks::start_thread("jvr-wake", told_to(thread_->log),
                                             [t = thread_.get()] { t->run(); });
}

// The flag is set and the waker raised together under the mutex, so the thread can't replace the
// waker between the two and sleep on. The join keeps the Thread object alive until run() has left
// it, as the thread holds a bare pointer to it.
WakeTimer::~WakeTimer() {
  {
    std::lock_guard lock(thread_->mutex);
    thread_->stop = true;
    thread_->waker.raise();
  }
  if (thread_->thread.joinable()) thread_->thread.join();
}

std::expected<void, Error> WakeTimer::wake_at(std::optional<Target> target) {
  const Error gone{Error::Kind::ThreadGone, "the wake timer's thread is gone"};
  if (!thread_->thread.joinable()) return std::unexpected(gone);
  std::future<std::expected<void, Error>> answer;
  {
    std::lock_guard lock(thread_->mutex);
    Thread::Command c{std::move(target), {}};
    // Taken before the command is moved into the queue, which takes the promise's state with it.
    answer = c.reply.get_future();
    thread_->commands.push_back(std::move(c));
    thread_->waker.raise();
  }
  // Bounded, so a thread that doesn't answer can't hang the caller for good.
  if (answer.wait_for(std::chrono::seconds(5)) != std::future_status::ready)
    return std::unexpected(gone);
  return answer.get();
}

}  // namespace jvr_platform::wake

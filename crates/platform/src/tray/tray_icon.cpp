/*
 * Runs the tray icon on a thread of its own and lets the program talk to it without waiting for
 * the desktop. The constructor picks a backend and starts the thread, whose loop dispatches
 * events, probes the icon once per period and applies the tooltip. Results go into Shared under
 * its mutex, and the public methods copy them out. A write to the eventfd wakes the loop for a new
 * tooltip or the stop.
 */
#include <poll.h>
#include <sys/eventfd.h>

#include <atomic>
#include <deque>
#include <thread>

#include "jvr_platform/unique_fd.hpp"
#include "kiln_tasks/thread.hpp"
#include "tray/backend.hpp"

namespace jvr_platform::tray {

// The mutex guards tooltip, generation, reading, events, hover and stop. Once the thread runs,
// backend belongs to it alone; window is atomic so that others can read it without the lock.
struct TrayIcon::Shared {
  std::mutex mutex;
  std::optional<std::string> tooltip;
  std::uint64_t generation = 0;
  std::optional<Reading> reading;
  std::deque<IconEvent> events;
  std::optional<Hover> hover;
  bool stop = false;
  UniqueFd wake{::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK)};
  std::unique_ptr<Backend> backend;
  std::atomic<std::uintptr_t> window = 0;
  std::jthread thread;

  void poke() const {
    const std::uint64_t one = 1;
    // The result can be ignored: if the counter were too full to add to, the descriptor would
    // already be readable and the loop would wake anyway.
    [[maybe_unused]] const auto n = ::write(wake.get(), &one, sizeof one);
  }
  void run(const Options& o);
  // The icon made again on a new connection when another program closed the old one; false
  // while no new one can be had.
  bool remake(const Options& o);
};

bool TrayIcon::Shared::remake(const Options& o) {
  auto fresh = xembed(o);
  // No X server yet: the lost backend stays in place, so run() tries again a period later.
  if (fresh->fd() < 0) return false;
  backend = std::move(fresh);
  window = backend->window();
  if (o.log)
    o.log(LogLevel::Info,
          "tray icon: its connection to the X server was closed by another program; shown again");
  return true;
}

namespace {

enum class Class : std::uint8_t { NoArea, Silent, Answered };

Class class_of(const Reading& r) {
  switch (r.answer) {
    case Reading::Answer::NoArea:
      return Class::NoArea;
    case Reading::Answer::Silent:
      return Class::Silent;
    default:
      return Class::Answered;
  }
}

bool changed(const std::optional<Reading>& before, const Reading& now) {
  // Place and held are compared only between two answered readings; in the other classes they
  // carry no news.
  if (!before || class_of(*before) != class_of(now)) return true;
  return class_of(now) == Class::Answered &&
         (before->place != now.place || before->held != now.held);
}

}  // namespace

void TrayIcon::Shared::run(const Options& o) {
  std::optional<Reading> last;
  std::optional<Clock::time_point> missing_since;
  std::uint64_t applied_generation = 0;
  bool applied = false;
  std::optional<Hover> hover_seen;
  // Already due, so the first pass probes at once.
  auto deadline = Clock::now();
  const auto emit = [&](IconEvent e) {
    {
      // The lock ends before pass() is called, so the callback may call take_events() without a
      // deadlock.
      std::lock_guard lock(mutex);
      events.push_back(e);
    }
    if (o.pass) o.pass();
  };
  auto remake_at = Clock::now();
  for (;;) {
    if (backend->lost() && Clock::now() >= remake_at) {
      // Set before the attempt, so failed attempts are also a period apart.
      remake_at = Clock::now() + o.period;
      if (remake(o)) {
        // The new icon is looked at, and given its tooltip, as the first one was.
        last.reset();
        missing_since.reset();
        applied = false;
        deadline = Clock::now();
      }
    }
    Backend& b = *backend;
    b.dispatch(emit);
    if (const auto now = b.hover(); now != hover_seen) {
      hover_seen = now;
      {
        std::lock_guard lock(mutex);
        hover = now;
      }
      if (o.pass) o.pass();
    }
    if (Clock::now() >= deadline) {
      Reading r = b.probe();
      deadline = r.time + o.period;
      const bool missing = r.answer == Reading::Answer::NoArea ||
                           (r.answer == Reading::Answer::Answered && !r.place && !r.held);
      // Keeps the time of the first missing look: missing at 10 s and 15 s reports 10 s both
      // times. A silent look doesn't count as missing and clears it.
      if (!missing)
        missing_since.reset();
      else if (!missing_since)
        missing_since = r.time;
      r.missing_since = missing_since;
      const bool change = changed(last, r);
      {
        std::lock_guard lock(mutex);
        if (stop) return;
        reading = r;
      }
      // A tooltip goes again once the icon is back.
      if (!(r.held && r.answer == Reading::Answer::Answered)) applied = false;
      last = r;
      if (change) {
        if (o.log) o.log(LogLevel::Info, reading_line(r));
        if (o.pass) o.pass();
      }
    }
    // Copied under the lock so that the backend call below runs without it.
    std::optional<std::string> text;
    std::uint64_t generation = 0;
    {
      std::lock_guard lock(mutex);
      if (stop) return;
      text = tooltip;
      generation = this->generation;
    }
    if (last && last->answer == Reading::Answer::Answered && last->held && text &&
        (generation != applied_generation || !applied) && b.apply_tooltip(cut_tooltip(*text))) {
      // Records the generation that was copied, so a text set during the call has a higher one and
      // goes out next turn. After a failure nothing is recorded and the next turn tries again.
      applied_generation = generation;
      applied = true;
    }
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
    // Sleeps until the next probe is due, a poke or a backend event. A backend without a
    // descriptor is left out of the wait.
    pollfd fds[2] = {{wake.get(), POLLIN, 0}, {b.fd(), POLLIN, 0}};
    ::poll(fds, b.fd() >= 0 ? 2 : 1, left.count() > 0 ? int(left.count()) : 0);
    // Reading resets the counter, or poll would return at once from then on. The descriptor is
    // non-blocking, so this doesn't hang when nobody poked.
    std::uint64_t drained = 0;
    [[maybe_unused]] const auto n = ::read(wake.get(), &drained, sizeof drained);
  }
}

TrayIcon::TrayIcon(Options options) : shared_(std::make_shared<Shared>()) {
  shared_->tooltip = options.tooltip;
  // The loop starts from generation 0, so 1 marks the first tooltip as still to be sent.
  shared_->generation = 1;
  shared_->backend = status_notifier(options);
  way_ = shared_->backend ? Way::StatusNotifier : Way::XEmbed;
  if (!shared_->backend) shared_->backend = xembed(options);
  shared_->window = shared_->backend->window();
  // Without the thread the desktop's answer stays unknown.
  auto told = told_to(options.log);
  // The thread holds a bare pointer to Shared, which is valid because the destructor joins before
  // letting go of it.
  shared_->thread = kiln_tasks::start_thread(
      "tray icon", std::move(told), [s = shared_.get(), o = std::move(options)] { s->run(o); });
}

TrayIcon::~TrayIcon() {
  {
    std::lock_guard lock(shared_->mutex);
    shared_->stop = true;
  }
  shared_->poke();
  // Waits for a backend call in progress, so this can take as long as that call's time limit.
  if (shared_->thread.joinable()) shared_->thread.join();
}

std::vector<IconEvent> TrayIcon::take_events() {
  std::lock_guard lock(shared_->mutex);
  std::vector<IconEvent> out(shared_->events.begin(), shared_->events.end());
  shared_->events.clear();
  return out;
}

bool TrayIcon::set_tooltip(std::string_view text) {
  // Doesn't wait for the lock: false means the text was not taken and the caller has to offer it
  // again.
  std::unique_lock lock(shared_->mutex, std::try_to_lock);
  if (!lock.owns_lock()) return false;
  // An unchanged text keeps its generation and wakes nobody.
  if (shared_->tooltip != text) {
    shared_->tooltip = std::string(text);
    ++shared_->generation;
    lock.unlock();
    shared_->poke();
  }
  return true;
}

std::optional<Hover> TrayIcon::hover() {
  std::unique_lock lock(shared_->mutex, std::try_to_lock);
  // When the thread has the lock, the last copied value is returned instead, so the answer may be
  // slightly old.
  if (lock.owns_lock()) hover_ = shared_->hover;
  return hover_;
}

std::optional<Reading> TrayIcon::seen() {
  std::unique_lock lock(shared_->mutex, std::try_to_lock);
  if (lock.owns_lock() && shared_->reading) copy_ = shared_->reading;
  return copy_;
}

Icon TrayIcon::visibility(Clock::time_point now) {
  // The test variable wins over any reading.
  if (auto forced = test_visible()) return *forced;
  return icon(seen(), now);
}

std::uintptr_t TrayIcon::window() const {
  return shared_->window;
}

}  // namespace jvr_platform::tray

// The keep-awake side of the Waker: the hold is made on the "keep-awake" thread, whose answers
// the UI thread reads without waiting.
#include "jvr_platform/wake.hpp"
#include "kiln_i18n/fill.hpp"
#include "kiln_tasks/thread.hpp"
#include "skerrydownloadmanager/i18n/i18n.hpp"
#include "skerrydownloadmanager/wake/wake.hpp"

namespace skerrydownloadmanager::wake {
namespace {

// A refused hold is tried again this long after each refusal, and after this many refusals
// only once a minute.
constexpr std::chrono::seconds kRetrySoon{5};
constexpr std::chrono::seconds kRetryLater{60};
// Refusals 1 to 11 are each followed by a 5 s pause, the 12th and later ones by 60 s.
constexpr std::uint32_t kSoonRetries = 12;

void keep_awake_loop(jvr_ipc::Receiver<Order> orders, const HoldFn& hold_fn,
                     const jvr_ipc::Sender<std::pair<std::uint64_t, bool>>& answers) {
  for (;;) {
    // The hour is no deadline: a timeout just waits again. The loop ends when the owner's end of
    // either channel is gone.
    auto order = orders.recv_for(std::chrono::hours(1));
    if (!order) {
      if (order.error() == jvr_ipc::RecvError::Disconnected) return;
      continue;
    }
    const bool done = hold_fn(std::move(order->reason));
    if (!answers.send({order->number, done})) return;
  }
}

// "1s", or "250ms" for a part of a second.
std::string duration_text(Steady::duration limit) {
  // A whole number of seconds prints as seconds, so 2000 ms gives "2s" and 1500 ms gives "1500ms".
  const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(limit).count();
  return ms % 1000 == 0 ? std::to_string(ms / 1000) + "s" : std::to_string(ms) + "ms";
}

}  // namespace

bool hold_awake(std::optional<std::string> reason) {
  const bool wanted = reason.has_value();
  // True means the order was carried out, not that the computer is kept awake: a release succeeds
  // when the platform reports no hold.
  return jvr_platform::wake::keep_awake(std::move(reason)) == wanted;
}

bool Holder::send(Order order) {
  if (!thread_) {
    if (!hold_fn_) return false;
    // Moved out before the start is tried, so that after a failure hold_fn_ is empty and later
    // orders return false at once.
    HoldFn fn = std::exchange(hold_fn_, nullptr);
    auto [order_end, order_receiver] = jvr_ipc::make_channel<Order>();
    auto [answer_sender, answer_end] = jvr_ipc::make_channel<std::pair<std::uint64_t, bool>>();
    // A loop that throws ends as one whose orders go unanswered; the owner is warned.
    auto told = [warn = warn_](const kiln_tasks::Fault& fault) {
      if (warn) warn("wake: " + std::string(fault.place.name()) + ": " + fault.text());
    };
    // The function goes with a failed start: no later order starts a thread.
    if (!kiln_tasks::start_detached("keep-awake", std::move(told),
                                    [orders = std::move(order_receiver), fn = std::move(fn),
                                     answers = std::move(answer_sender)]() mutable {
                                      keep_awake_loop(std::move(orders), fn, answers);
                                    })) {
      return false;
    }
    thread_.emplace(HolderThread{std::move(order_end), std::move(answer_end)});
  }
  // Numbers are given only once a thread exists; they let the owner match each answer to its
  // order.
  order.number = ++orders_sent;
  return thread_->orders.send(std::move(order));
}

bool Holder::hold(std::string reason) {
  // Foretells the number send will give, as the order itself is moved away. It is awaited only if
  // the order went out.
  const std::uint64_t number = orders_sent + 1;
  if (!send(Order{std::move(reason), 0})) return false;
  awaited = number;
  return true;
}

std::pair<bool, std::uint64_t> Holder::release() {
  // Forgetting the awaited number makes a late answer to an earlier hold count for nothing.
  awaited.reset();
  held = false;
  const bool sent = send(Order{std::nullopt, 0});
  return {sent, orders_sent};
}

std::optional<bool> Holder::answer() {
  if (!awaited || !thread_) return std::nullopt;
  // Answers to orders no longer awaited are dropped on the way. After hold 1, release 2 and hold
  // 3, answers 1 and 2 are skipped and only 3 sets held.
  while (auto got = thread_->answers.try_recv()) {
    if (got->first != *awaited) continue;
    awaited.reset();
    held = got->second;
    return got->second;
  }
  return std::nullopt;
}

void Holder::release_within(Steady::duration limit) {
  const auto [sent, number] = release();
  if (!sent || !thread_) return;
  // One fixed deadline for the whole loop: skipping an older answer does not lengthen the wait,
  // and time already past becomes a zero wait.
  const auto deadline = Steady::now() + limit;
  for (;;) {
    const auto left =
        std::max<Steady::duration>(deadline - Steady::now(), Steady::duration::zero());
    auto got = thread_->answers.recv_for(left);
    if (got && got->first == number) return;
    if (got) continue;
    // The hold then ends with the process.
    if (warn_)
      warn_("wake: the system hasn't answered within " + duration_text(limit) +
            "; JVR's hold ends with it");
    return;
  }
}

Why why_awake(const std::vector<queue::Queue>& queues, bool downloading) {
  // A running queue that does not wake the computer is passed over here, but its downloads can
  // still give the second reason.
  for (const auto& q : queues)
    if (q.running && q.schedule.wake) return Why{Why::Kind::Queue, q.name};
  if (downloading) return Why{Why::Kind::Downloading, {}};
  return Why{};
}

std::optional<std::string> reason(const Why& why) {
  switch (why.kind) {
    case Why::Kind::Queue:
      return kiln_i18n::fill(i18n::t("Skerry Download Manager is running the queue \"{queue}\""),
                             {{"queue", std::string(i18n::t(why.queue))}});
    case Why::Kind::Downloading:
      return std::string(i18n::t("Skerry Download Manager is downloading"));
    case Why::Kind::Nothing:
      break;
  }
  return std::nullopt;
}

// The log is copied for the holder before hooks is moved; holder is declared ahead of hooks_, so
// it is initialized first.
Waker::Waker(HoldFn hold_fn, Hooks hooks)
    : holder(std::move(hold_fn),
             [log = hooks.log](const std::string& line) {
               if (log) log(true, line);
             }),
      hooks_(std::move(hooks)) {}

void Waker::refusal(Steady::time_point now) {
  // An unset tried_at marks a new series, so the count restarts at 1 after a success or a change
  // of reason.
  refusals = tried_at ? refusals + 1 : 1;
  tried_at = now;
}

// Made to be called again and again: each call takes in an answer that has come, then sends at
// most one order.
void Waker::keep_awake(const Why& why, Steady::time_point now) {
  const auto wanted = reason(why);
  if (!wanted) {
    tried_at.reset();
    holding_for.reset();
    if (awake) {
      awake = false;
      info("wake: no longer keeping the computer awake");
    }
    // A hold still unanswered may yet be granted, so it is released too. With neither, no order is
    // sent, which also avoids starting the thread just to release.
    if (holder.held || holder.asking()) (void)holder.release();
    return;
  }
  if (const auto answered = holder.answer()) {
    if (*answered) {
      // Names the reason the answered order carried, which may differ from the one wanted by now.
      info("wake: keeping the computer awake: " + holding_for.value_or(""));
      awake = true;
      tried_at.reset();
    } else {
      awake = false;
      refusal(now);
    }
  }
  const bool same = holding_for == wanted;
  // One hold is in flight at a time; a changed reason waits for the answer, then goes out as a new
  // hold without a release between.
  if ((same && awake) || holder.asking()) return;
  if (!same) {
    tried_at.reset();
  } else if (tried_at) {
    const auto pause = refusals < kSoonRetries ? kRetrySoon : kRetryLater;
    // Whole seconds are compared, so 4.9 s counts as 4 and still waits.
    if (std::chrono::duration_cast<std::chrono::seconds>(now - *tried_at) < pause) return;
  }
  // Set even if sending fails, so the next call sees the same reason and keeps to the retry pause.
  holding_for = wanted;
  if (!holder.hold(*wanted)) refusal(now);
}

void Waker::clear_within(Steady::duration limit) {
  armed.reset();
  if (timer_set) {
    timer_set = false;
    if (hooks_.arm) (void)hooks_.arm(std::nullopt);
  }
  awake = false;
  holding_for.reset();
  // Waits only if there is a hold to end or one may still be granted.
  if (holder.held || holder.asking()) holder.release_within(limit);
}

}  // namespace skerrydownloadmanager::wake

// The once-per-frame logic pass.
#include <algorithm>

#include "app_log.hpp"
#include "has_job.hpp"
#include "jvr_toolkit/context.hpp"
#include "skerrydownloadmanager/app/app.hpp"
#include "skerrydownloadmanager/crash/crash.hpp"

namespace skerrydownloadmanager::app {
namespace {

constexpr auto kFrameAtLeast = std::chrono::seconds(2);
constexpr auto kStateEvery = std::chrono::seconds(2);

// The watchdog's step numbers.
enum Step : std::uint32_t {
  kFrameStart = 0,
  kCommands = 1,
  kNetworkSettings = 2,
  kScreenReader = 3,
  kAdapterWatch = 4,
  kLimits = 5,
  kProgress = 6,
  kRemoteTorrents = 7,
  kUpdateCheck = 8,
  kClipboard = 9,
  kTrayIcon = 10,
  kTaskbar = 11,
  kCrashRecord = 12,
  kTorrents = 13,
};

void step(Step s) {
  STEP.store(s, std::memory_order_relaxed);
}

}  // namespace

void App::tick(tk::Context& context) {
  step(kFrameStart);
  next_frame_ = kFrameAtLeast;

  step(kCommands);
  bool any = false;
  bool taken_in = false;
  std::vector<HeldAnswer> held;
  while (auto message = incoming.try_recv()) {
    any = true;
    if (message->reply) {
      std::string line = answer(message->command);
      // Only a list query leaves everything as it was; any other answer may tell of a change,
      // so it goes out once the list that holds the change is on disk. Answers keep their order.
      if (message->command.query == "list" && held.empty() && links.held_answers.empty()) {
        // An asker that gave up has dropped its end; the line then goes nowhere.
        message->reply->send(std::move(line));
      } else {
        held.push_back({std::move(*message->reply), std::move(line), 0});
      }
    } else {
      handle_command(std::move(message->command));
      taken_in = true;
    }
  }
  // What the channel answered "ok" for, or will answer for, is saved at once, not a second
  // later: the caller was told it was received.
  if (taken_in || !held.empty()) {
    // None: a list this run must not write (told by the save notice and at the stop); the
    // changes hold while the program runs.
    const std::uint64_t save = save_list_now().value_or(0);
    for (HeldAnswer& h : held) {
      h.save = std::max(save, links.held_answers.empty() ? 0 : links.held_answers.back().save);
      links.held_answers.push_back(std::move(h));
    }
    if (save == 0) links.release_answers(store::Saver::Outcome{std::nullopt, 0});
  }
  poll_imports();
  if (any) next_frame_ = Clock::duration::zero();

  step(kNetworkSettings);
  share_network_settings();
  if (!frames.headless) step(kScreenReader);
  step(kAdapterWatch);
  network_adapter_tick();
  step(kLimits);
  limit_restart_tick();
  step(kProgress);
  poll();
  step(kRemoteTorrents);
  windows.take_notices();
  step(kLimits);
  apply_global_limit(Clock::now());
  if (!frames.headless) {
    step(kUpdateCheck);
    step(kClipboard);
    watch_clipboard();
    step(kTrayIcon);
    step(kTaskbar);
    taskbar_progress();
  }

  step(kCrashRecord);
  crash::state(list.items.size(),
               static_cast<std::uint64_t>(std::ranges::count_if(list.items, has_job)),
               list.queues.size(), context.zoom());
  const auto now = Clock::now();
  if (!frames.last_state_sent || now - *frames.last_state_sent > kStateEvery) {
    frames.last_state_sent = now;
    step(kTorrents);
  }

  step(kFrameStart);
}

}  // namespace skerrydownloadmanager::app

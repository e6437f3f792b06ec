// The once-per-frame logic pass.
#include <algorithm>

#include "app/core/app_log.hpp"
#include "app/core/has_job.hpp"
#include "jvr_toolkit/context.hpp"
#include "skerrydownloadmanager/app/app.hpp"
#include "skerrydownloadmanager/crash/crash.hpp"
#include "skerrydownloadmanager/videolookup/lookups.hpp"

namespace skerrydownloadmanager::app {
namespace {

constexpr auto kFrameAtLeast = std::chrono::seconds(2);

using crash::Step;

}  // namespace

void App::tick(tk::Context& context) {
  crash::logic_begin();
  next_frame_ = kFrameAtLeast;

  crash::step(Step::commands);
  bool any = false;
  bool taken_in = false;
  std::vector<HeldAnswer> held;
  while (auto message = incoming.try_recv()) {
    any = true;
    if (message->taken) message->taken->store(true);
    // Ids only grow: the rows this command put on the list are the ids handed out meanwhile.
    const std::uint64_t first_new = links.next_id;
    const auto added = [&] {
      std::vector<std::uint64_t> ids;
      for (std::uint64_t id = first_new; id < links.next_id; ++id)
        if (std::as_const(*this).item(id)) ids.push_back(id);
      return ids;
    };
    if (message->reply && !message->command.waits_for_refusal()) {
      std::string line = answer(message->command);
      // Only a list query leaves everything as it was; any other answer may tell of a change,
      // so it goes out once the list that holds the change is on disk. Answers keep their order.
      if (message->command.query == "list" && held.empty() && links.held_answers.empty()) {
        // An asker that gave up has dropped its end; the line then goes nowhere.
        message->reply->send(std::move(line));
      } else {
        held.push_back({std::move(*message->reply), std::move(line), 0, added()});
      }
    } else {
      auto reply = std::exchange(message->reply, std::nullopt);
      std::string taken = handle_command(std::move(message->command));
      taken_in = true;
      if (reply) held.push_back({std::move(*reply), std::move(taken), 0, added()});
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

  crash::step(Step::network_settings);
  share_network_settings();
  if (!frames.headless) crash::step(Step::screen_reader);
  crash::step(Step::adapter_watch);
  network_adapter_tick();
  crash::step(Step::limits);
  limit_restart_tick();
  debrid_tick();
  crash::step(Step::progress);
  poll();
  // After the poll: the runs that ended have given their open files back.
  start_rows_given_room();
  turn_off_tick();
  crash::step(Step::remote_torrents);
  remote_torrents_tick();
  windows.take_notices();
  if (!frames.headless) tell_refused_files();
  windows.video_lookups->prune(Clock::now());
  crash::step(Step::limits);
  apply_global_limit(Clock::now());
  crash::step(Step::update_check);
  auto_update_check();
  if (!frames.headless) {
    crash::step(Step::clipboard);
    watch_clipboard();
    crash::step(Step::tray_icon);
    tray(context);
    crash::step(Step::taskbar);
    taskbar_progress();
  }

  crash::step(Step::crash_record);
  const auto running =
      std::ranges::count_if(live_rows(), [&](std::size_t at) { return has_job(list.items[at]); });
  crash::state(list.items.size(), static_cast<std::uint64_t>(running), list.queues.size(),
               context.zoom());
  crash::step(Step::torrents);
  torrent_tick();
  crash::logic_end();
}

}  // namespace skerrydownloadmanager::app

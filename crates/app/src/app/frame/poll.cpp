// What running work reports each frame becomes changes of the list, which the list saver
// then writes.
#include <algorithm>
#include <utility>

#include "app/core/app_log.hpp"
#include "app/outside/error_line.hpp"
#include "jvr_engine/state/resume_state.hpp"
#include "kiln_i18n/fill.hpp"
#include "skerrydownloadmanager/app/app.hpp"
#include "skerrydownloadmanager/dialogs/speed_settings.hpp"
#include "skerrydownloadmanager/i18n/i18n.hpp"
#include "skerrydownloadmanager/i18n/numbers.hpp"
#include "skerrydownloadmanager/model/job.hpp"
#include "skerrydownloadmanager/secrets/vault.hpp"

namespace skerrydownloadmanager::app {
namespace {

constexpr auto kSaveSpacing = std::chrono::seconds(1);
constexpr auto kSaveWhileRunning = std::chrono::seconds(30);
constexpr auto kRunningFrame = std::chrono::milliseconds(250);
// How soon a frame looks again for the save a held answer waits for.
constexpr auto kAnswerLook = std::chrono::milliseconds(10);
constexpr auto kMoveFrame = std::chrono::milliseconds(200);
// How soon a frame looks again for the result of a running extraction.
constexpr auto kExtractFrame = std::chrono::milliseconds(100);
constexpr auto kKeychainFrame = std::chrono::milliseconds(250);
// What a frame spends on encoding a list loaded at start ahead of its first save.
constexpr auto kPrepareShare = std::chrono::microseconds(500);

// The notice's two sentences: the limit, and the local time at which it leaves room again.
dialogs::LimitNotice limit_reached_notice(const quota::Quota& count, const settings::Settings& s,
                                          Clock::time_point now, const quota::Limit& limit) {
  const Clock::time_point room = count.room_at(now, limit.window, limit.bytes);
  return dialogs::LimitNotice{
      kiln_i18n::fill(
          i18n::t("The download limit ({mb} MBytes every {hours} hours) has been reached."),
          {{"mb", i18n::integer(s.limits_mb)}, {"hours", i18n::integer(s.limits_hours)}}),
      kiln_i18n::fill(i18n::t("Downloads stopped and will resume automatically at {time}."),
                      {{"time", quota::room_text(room, now)}})};
}

}  // namespace

void App::poll() {
  take_drag_reports();
  poll_moves();
  take_trashed();
  poll_deferred_renames();
  if (!work.moves.empty() || !work.finished_renames.empty() || !work.deferred_waiting.empty()) {
    next_frame_ = std::min<Clock::duration>(next_frame_, kMoveFrame);
  }

  std::vector<std::uint64_t> completed;
  std::vector<std::uint64_t> failed;
  bool any_running = false;
  std::uint64_t gained = 0;
  for (const std::size_t at : live_rows()) {
    model::Item& row = list.items[at];
    // Only a running row changes in its poll.
    if (!row.live) continue;
    mark_changed(row);
    const std::uint64_t before = row.downloaded;
    const std::size_t kept = row.debrid_items.size();
    const bool ended = row.poll();
    // What a service keeps for the row is on disk at once: a crash must not leave it there.
    if (row.debrid_items.size() != kept) links.list_dirty = true;
    if (ended) {
      links.list_dirty = true;
      // A run the download limit stopped has ended: the row still waits for the limit.
      if (row.status == model::Status::Stopped && list.quota.reached && list.quota.holds(row.id))
        set_status(row, model::Status::Queued);
      if (row.status == model::Status::Error) failed.push_back(row.id);
      if (row.status == model::Status::Complete) {
        row.moved_away = false;
        completed.push_back(row.id);
        if (row.last_snapshot && row.last_snapshot->kept_state)
          links.ended_states.push_back({*row.last_snapshot->kept_state, 0});
      }
    }
    if (row.downloaded > before) gained += row.downloaded - before;
    if (row.live) any_running = true;
  }
  finish_overwrites(completed);
  if (!links.refused_rows.empty()) take_back({});

  const auto now = Clock::now();
  check_limits(now, gained);

  for (const std::uint64_t id : failed) {
    auto [entry, fresh] = list.queue_members.try_emplace(id, now, 0);
    entry->second.first = now;
    ++entry->second.second;
    // The queue's other downloads go first.
    for (auto& q : list.queues)
      queue::requeue_failed(q, id);
    play_event_sound(Sound::Failed);
  }
  for (const std::uint64_t id : completed) {
    release_link(id);
    list.queue_members.erase(id);
    play_event_sound(Sound::Complete);
    // A rename that waits for the download offers the archive once it has been applied.
    if (!apply_deferred_rename(id)) {
      if (const model::Item* row = std::as_const(*this).item(id))
        work.extracts.finished(*row, list.items, list.settings);
    }
    for (auto& q : list.queues) {
      if (!q.sync) std::erase(q.items, id);
    }
  }
  tick_queues();
  take_completions(completed, failed, now);
  // The rows of the job that ended and of the one that started got notes.
  std::vector<std::uint64_t> noted;
  if (work.extracts.running) noted = work.extracts.running->job.ids;
  if (work.extracts.poll(list.items)) {
    links.list_dirty = true;
    if (work.extracts.running)
      noted.insert(noted.end(), work.extracts.running->job.ids.begin(),
                   work.extracts.running->job.ids.end());
    for (const std::uint64_t id : noted) {
      if (const model::Item* row = item(id)) mark_changed(*row);
    }
  }
  if (work.extracts.running) next_frame_ = std::min<Clock::duration>(next_frame_, kExtractFrame);

  // Rows the queues started this frame.
  if (!any_running && std::ranges::any_of(live_rows(), [&](std::size_t at) {
        return list.items[at].live != nullptr;
      })) {
    any_running = true;
  }
  if (any_running) {
    next_frame_ = std::min<Clock::duration>(next_frame_, kRunningFrame);
    if (now - links.last_list_save > kSaveWhileRunning) links.list_dirty = true;
  }

  // Sign-ins the keychain took in: the list then holds their references, not their sealed texts.
  auto& vault = secrets::global();
  if (vault.busy()) next_frame_ = std::min<Clock::duration>(next_frame_, kKeychainFrame);
  if (const std::uint64_t confirmed = vault.generation(); confirmed != frames.vault_confirmed) {
    frames.vault_confirmed = confirmed;
    links.list_dirty = true;
  }

  bool saved = false;
  if (links.list_dirty) {
    if (now - links.last_list_save > kSaveSpacing) {
      save_list_now();
      saved = true;
    } else {
      next_frame_ =
          std::min<Clock::duration>(next_frame_, kSaveSpacing - (now - links.last_list_save));
    }
  }
  // A frame that saved has had its share of the list's encoding.
  if (!saved) links.list_pieces.prepare(list.items, kPrepareShare);
  if (auto outcome = links.list_saver.outcome()) {
    report_save(outcome->error);
    take_back(links.release_answers(*outcome));
    if (!outcome->error) {
      drop_ended_states(outcome->sequence);
      drop_settled_waiting(outcome->sequence);
      work.extracts.saved(outcome->sequence);
    }
  }
  // A held answer needs the saver's outcome as soon as it comes.
  if (!links.held_answers.empty())
    next_frame_ = std::min<Clock::duration>(next_frame_, kAnswerLook);
}

std::optional<std::uint64_t> App::save_list_now() {
  links.list_dirty = false;
  links.last_list_save = Clock::now();
  const auto path = store::path();
  if (!path) return std::nullopt;
  std::optional<std::string> unsealed;
  // The saver writes the first steps of a long list while the last are encoded.
  auto queued =
      store::encode_to(links.list_saver, links.list_pieces, *path, links.next_id, list.items,
                       list.list_state.layout(), settings_on_disk(), list.queues, &unsealed);
  report_unsealed(std::move(unsealed));
  if (!queued) {
    report_save(queued.error().message);
    return std::nullopt;
  }
  const std::uint64_t save = *queued;
  for (EndedState& ended : links.ended_states)
    if (ended.save == 0) ended.save = save;
  for (SettledWaiting& settled : work.settled_waiting)
    if (settled.save == 0) settled.save = save;
  work.extracts.saving(save);
  return save;
}

void App::drop_ended_states(std::uint64_t saved) {
  if (links.ended_states.empty()) return;
  std::vector<std::filesystem::path> due;
  const std::span<const std::size_t> live = live_rows();
  std::erase_if(links.ended_states, [&](EndedState& ended) {
    if (saved != UINT64_MAX && (ended.save == 0 || ended.save > saved)) return false;
    // A new run of that file owns the state now.
    const bool reused = std::ranges::any_of(live, [&](std::size_t at) {
      const model::Item& row = list.items[at];
      return row.live && jvr_engine::state::state_path(row.dest) == ended.path;
    });
    if (!reused) due.push_back(std::move(ended.path));
    return true;
  });
  links.state_removals.remove(std::move(due));
}

std::vector<std::uint64_t> Links::release_answers(const store::Saver::Outcome& done) {
  std::vector<std::uint64_t> refused;
  std::erase_if(held_answers, [&](HeldAnswer& held) {
    if (held.save > done.sequence) return false;
    held.reply.send(done.error ? error_line("the download list could not be saved: " + *done.error)
                               : std::move(held.line));
    if (done.error) refused.insert(refused.end(), held.added.begin(), held.added.end());
    return true;
  });
  return refused;
}

void App::take_back(const std::vector<std::uint64_t>& ids) {
  for (const std::uint64_t id : ids) {
    model::Item* row = item(id);
    if (!row) continue;
    log().info("list: download {} taken back: the list could not be saved with it", id);
    links.refused_rows.insert(id);
    // Not started again by a queue while its run ends.
    frames.held.insert(id);
    if (row->live) row->live->job.cancel();
  }
  std::erase_if(links.refused_rows, [&](std::uint64_t id) {
    const model::Item* row = std::as_const(*this).item(id);
    if (row && row->live) return false;
    if (row) remove_download(id, true);
    return true;
  });
}

void App::check_limits(Clock::time_point now, std::uint64_t gained) {
  if (gained > 0) list.quota.count.add(now, gained);

  bool resume = false;
  if (list.settings.limits_on) {
    const auto limit = quota::limit_of(list.settings.limits_mb, list.settings.limits_hours);
    const std::uint64_t used = list.quota.count.used(now, limit.window);
    if (used >= limit.bytes && !list.quota.reached) {
      list.quota.reached = true;
      for (const std::size_t at : live_rows()) {
        model::Item& row = list.items[at];
        if (!row.live) continue;
        row.live->job.cancel();
        list.quota.stopped.push_back(row.id);
      }
      for (const std::uint64_t id : list.quota.stopped) {
        if (auto* row = item(id)) set_status(*row, model::Status::Queued);
      }
      log().info("{}", i18n::tn_english(list.quota.stopped.size(),
                                        "the download limit is reached: {n} download waits",
                                        "the download limit is reached: {n} downloads wait"));
      if (list.settings.limits_warn)
        windows.limit_notice = limit_reached_notice(list.quota.count, list.settings, now, limit);
      links.list_dirty = true;
    } else if (used < limit.bytes && list.quota.reached) {
      resume = true;
    }
  } else if (list.quota.reached) {
    resume = true;
  }
  if (!resume) return;
  list.quota.reached = false;
  for (const std::uint64_t id : std::exchange(list.quota.stopped, {})) {
    auto* row = item(id);
    if (!row) continue;
    set_status(*row, model::Status::Stopped);
    start(id, false);
  }
  links.list_dirty = true;
}

void App::report_save(const std::optional<std::string>& error) {
  if (!error) {
    links.save_error.reset();
    return;
  }
  if (links.save_error == error) return;
  links.save_error = error;
  log().error("list: the download list could not be saved: {}", *error);
  windows.notice = Notice{"Skerry Download Manager",
                          kiln_i18n::fill(i18n::t("The download list could not be saved: {error}. "
                                                  "Changes are kept while JVR runs."),
                                          {{"error", *error}})};
}

void App::report_unsealed(std::optional<std::string> sentence) {
  if (sentence == links.unsealed_told) return;
  links.unsealed_told = sentence;
  if (!sentence) return;
  log().warn("sign-ins: {}", *sentence);
  windows.notice = Notice{"Skerry Download Manager", std::move(*sentence)};
}

}  // namespace skerrydownloadmanager::app

// What the user sees when downloads complete: progress windows close, their when-done choices
// run, download-complete windows open, and the snooze of those windows ends.
#include <algorithm>

#include "app/core/app_log.hpp"
#include "skerrydownloadmanager/app/app.hpp"
#include "skerrydownloadmanager/app/unix_now.hpp"
#include "skerrydownloadmanager/dialogs/complete.hpp"
#include "skerrydownloadmanager/progress/progress.hpp"

namespace skerrydownloadmanager::app {
namespace {

// Long enough to see the finished state in a visible progress window.
constexpr auto kClosePause = std::chrono::milliseconds(300);
// Upper limit of one wait in end_snooze. The end of the snooze is measured on the wall clock, so a
// clock that is changed meanwhile is noticed within a minute.
constexpr auto kSnoozeFrameAtMost = std::chrono::seconds(60);

}  // namespace

// Sorts the downloads that have just completed. One without a visible progress window is due at
// once, while one with such a window goes into closing_windows with the time and comes due in a
// later call, after kClosePause. Completed at 1000 ms, it is kept by a call at 1200 ms and due in
// one at 1300 ms.
std::vector<std::uint64_t> finished_windows(
    std::span<const std::uint64_t> completed, std::span<const progress::Progress> progress_windows,
    std::vector<std::pair<std::uint64_t, Clock::time_point>>& closing_windows,
    Clock::time_point now, const std::function<bool(std::uint64_t)>& is_complete) {
  std::vector<std::uint64_t> due;
  // Taken before the loop appends to the list. Entries from this index on are new in this call and
  // are kept whatever their time says.
  const std::size_t waiting_before = closing_windows.size();
  for (const std::uint64_t id : completed) {
    const bool visible = std::ranges::any_of(
        progress_windows, [&](const progress::Progress& w) { return w.id == id && !w.hidden; });
    if (visible) {
      closing_windows.emplace_back(id, now);
    } else {
      due.push_back(id);
    }
  }
  // Entries of this frame wait for a later one.
  std::vector<std::pair<std::uint64_t, Clock::time_point>> kept;
  for (std::size_t i = 0; i < closing_windows.size(); ++i) {
    const auto& [id, at] = closing_windows[i];
    if (i < waiting_before && now >= at + kClosePause) {
      // Asked again after the pause, in which the row may have been removed or started anew. Such
      // an id leaves the list without being reported.
      if (is_complete(id)) due.push_back(id);
    } else {
      kept.push_back(closing_windows[i]);
    }
  }
  closing_windows = std::move(kept);
  return due;
}

// For each id the progress windows are closed first, and then comes the choice of what else to
// show. A when-done order taken from the window replaces the download-complete window, so only one
// of the two happens.
void App::close_finished(std::span<const std::uint64_t> due) {
  for (const std::uint64_t id : due) {
    bool may_open = true;
    const auto window = std::ranges::find(windows.progress_windows, id, &progress::Progress::id);
    // Read while the window still exists. The erase below ends the iterator's validity, so window
    // must not be used after it.
    const auto order =
        window != windows.progress_windows.end() ? window->when_done() : std::nullopt;
    if (order) {
      may_open = false;
      std::erase_if(windows.progress_windows,
                    [&](const progress::Progress& w) { return w.id == id; });
      when_done(*order);
    } else {
      std::erase_if(windows.progress_windows,
                    [&](const progress::Progress& w) { return w.id == id; });
    }
    // The file information dialog of this very download reports it itself.
    if (started_by_file_info(id)) continue;
    // Erasing tests and clears in one step. A finished member of a group gets no window of its
    // own, and its mark is used up here.
    if (frames.group_finished.erase(id) > 0) continue;
    if (may_open && list.settings.show_complete) complete_window(id);
  }
}

void App::complete_window(std::uint64_t id) {
  // A completion that may not show its window is only counted. end_snooze sets the count back to
  // zero.
  if (!finish::active(list.snooze(), unix_now())) {
    ++frames.missed_completions;
    return;
  }
  auto* row = item(id);
  if (!row) return;
  windows.complete_windows.push_back(dialogs::Complete::of(*row, list.category_folders()));
}

void App::end_snooze() {
  if (!list.complete_snoozed_until) return;
  const std::int64_t now = unix_now();
  // Both the live value and the one in the settings are cleared. With only the first gone, the
  // settings would still hold a snooze that has ended.
  if (now >= *list.complete_snoozed_until) {
    list.complete_snoozed_until.reset();
    list.settings.complete_snoozed_until.reset();
    frames.missed_completions = 0;
    links.list_dirty = true;
    log().info("download complete: the snooze is over");
    return;
  }
  const auto left = std::chrono::seconds(*list.complete_snoozed_until - now);
  // next_frame_ is only ever lowered here, so an earlier wake-up wanted by other work stands. With
  // 150 seconds left the wait is at most 60, and with 20 left it is at most 20.
  next_frame_ =
      std::min<Clock::duration>(next_frame_, std::min<Clock::duration>(left, kSnoozeFrameAtMost));
}

// The order matters: group members are marked first because close_finished looks for the marks,
// and groups are settled after the windows are dealt with. The last part makes sure a frame comes
// when a waiting progress window is due.
void App::take_completions(std::span<const std::uint64_t> completed,
                           std::span<const std::uint64_t> failed, Clock::time_point now) {
  for (const auto* ids : {&completed, &failed}) {
    for (const std::uint64_t id : *ids) {
      auto* row = item(id);
      if (!row || !row->group) continue;
      // Failed members touch their group too, but only completed ones are marked as finished.
      list.groups.insert(*row->group);
      if (ids == &completed) frames.group_finished.insert(id);
    }
  }

  const auto due = finished_windows(completed, windows.progress_windows, frames.closing_windows,
                                    now, [this](std::uint64_t id) {
                                      auto* row = item(id);
                                      return row && row->status == model::Status::Complete;
                                    });
  close_finished(due);
  settle_groups();
  end_snooze();

  if (!frames.closing_windows.empty()) {
    const auto oldest =
        std::ranges::min(frames.closing_windows, {}, [](const auto& e) { return e.second; });
    const auto waited = now - oldest.second;
    if (waited < kClosePause) {
      // Without this a quiet program might draw no frame when the pause ends, and the window would
      // stay open. If the oldest entry has waited 120 ms, the next frame is wanted in 180 ms.
      next_frame_ = std::min<Clock::duration>(next_frame_, kClosePause - waited);
    }
  }
}

}  // namespace skerrydownloadmanager::app

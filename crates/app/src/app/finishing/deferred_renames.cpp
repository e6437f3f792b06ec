// The name a download was given while it ran, applied when it has finished: on a thread named
// "rename" for a plain file or folder, together with the side files named after it.
#include <algorithm>

#include "jvr_crash/logs/fault.hpp"
#include "jvr_engine/naming/destination.hpp"
#include "jvr_engine/naming/fit.hpp"
#include "jvr_engine/rt/runtime.hpp"
#include "kiln_i18n/fill.hpp"
#include "kiln_tasks/thread.hpp"
#include "skerry_rename/name.hpp"
#include "skerry_rename/rename.hpp"
#include "skerrydownloadmanager/app/app.hpp"
#include "skerrydownloadmanager/app/place.hpp"
#include "skerrydownloadmanager/dialogs/complete.hpp"
#include "skerrydownloadmanager/i18n/i18n.hpp"
#include "skerrydownloadmanager/progress/progress.hpp"
#include "skerrydownloadmanager/torrents/host.hpp"

namespace skerrydownloadmanager::app {
namespace {

namespace fs = std::filesystem;
namespace dr = deferred_rename;
namespace naming = jvr_engine::naming;

// Subtitles and thumbnails follow their video: Video.en.vtt becomes Clip.en.vtt. Best effort:
// a side file that cannot be renamed keeps its name.
void rename_side_files(const fs::path& old_path, const fs::path& new_path,
                       const std::vector<fs::path>& side_files) {
  const std::string old_stem = dr::split_stem_and_ext(old_path.filename().string()).stem;
  const std::string new_stem = dr::split_stem_and_ext(new_path.filename().string()).stem;
  // An empty stem would make the prefix a bare dot, which fits every hidden file. With equal
  // stems, as when only the extension changed, there is nothing to rename.
  if (old_stem.empty() || new_stem.empty() || old_stem == new_stem) return;
  const fs::path folder = old_path.parent_path();
  // The dot belongs to the prefix, so for Video the file Video.en.vtt matches and Video2.en.vtt
  // does not.
  const std::string prefix = old_stem + ".";
  for (const fs::path& side : side_files) {
    std::error_code error;
    // Only regular files beside the download count. symlink_status does not follow links, so a
    // side file that is a symbolic link is left alone.
    if (side.parent_path() != folder || !fs::is_regular_file(fs::symlink_status(side, error))) {
      continue;
    }
    const std::string name = side.filename().string();
    if (!name.starts_with(prefix)) continue;
    // The part after the prefix is kept whole: for Video.en.vtt it is en.vtt, which gives
    // Clip.en.vtt and keeps the language mark.
    std::string wanted = new_stem + "." + name.substr(prefix.size());
    wanted = naming::fit_name(folder, wanted).value_or(wanted);
    if (!dr::is_plain_single_component(wanted)) continue;
    // The name is held before the rename, so that two files are not given the same one. A name
    // that can't be held leaves this side file as it is, and the loop goes on.
    auto reservation = naming::reserve(folder / wanted);
    if (!reservation) continue;
    (void)dr::rename_reserved_or_number(
        side, dr::ReservedTarget{folder / wanted, std::move(reservation)}, false);
  }
}

// Runs on the worker thread and touches no application state. When no target can be reserved, the
// old path is returned as a success, so the row simply stays where it is. Side files follow only
// after the main rename worked, and take the stem of the name really given, which can differ from
// the wanted one.
RenameResult rename_finished(const fs::path& old_path, const std::string& wanted, bool folder,
                             const std::vector<fs::path>& side_files) {
  auto target = dr::reserve_target_path(old_path, wanted, folder);
  if (!target) return {old_path, std::nullopt};
  auto renamed = dr::rename_reserved_or_number(old_path, std::move(*target), folder);
  if (!renamed) return {std::unexpected(renamed.error().message), std::nullopt};
  if (!folder) rename_side_files(old_path, *renamed, side_files);
  return {*renamed, std::nullopt};
}

}  // namespace

// Returns true when a rename was started or is waiting for a busy torrent, so its outcome comes
// later through poll_deferred_renames. False means nothing is under way: no row, no wanted name,
// or a name that was refused.
bool App::apply_deferred_rename(std::uint64_t id) {
  auto* row = item(id);
  const auto window = std::ranges::find(windows.progress_windows, id, &progress::Progress::id);
  if (window != windows.progress_windows.end())
    if (auto typed = window->take_confirmed_rename()) {
      // A name confirmed in the progress window replaces an earlier one on the row. This has to
      // happen before the test below, which would otherwise miss it.
      if (row) row->rename_on_complete = std::move(*typed);
      links.list_dirty = true;
    }
  if (!row || !row->rename_on_complete) return false;

  const bool folder =
      dr::is_folder_target({row->dest, row->gallery.has_value(),
                            row->torrent ? std::optional(row->torrent->folder) : std::nullopt});
  if (const auto reason = deferred_rename_disabled_reason_with(
          *row, folder, list.download_dir.path, list.settings, list.items, work.rss)) {
    // A refused wish is dropped for good and its reason noted on the row, so it isn't tried again
    // at each call.
    row->rename_on_complete.reset();
    row->note(std::string(i18n::t(*reason)));
    links.list_dirty = true;
    return false;
  }
  // A torrent's files belong to the torrent service, which renames them itself.
  if (row->torrent) return rename_torrent(id, folder);

  // Takes the name off the row as the rename starts, so a second call for this id doesn't start
  // another.
  const std::string wanted = *std::exchange(row->rename_on_complete, std::nullopt);
  links.list_dirty = true;
  auto [sender, receiver] = jvr_ipc::make_channel<RenameResult>();
  // A rename that throws, or gets no thread, ends as one the system refused.
  auto failed = [sender](const kiln_tasks::Fault& fault) {
    jvr_crash::logs::log_fault(fault);
    sender.send({std::unexpected(fault.text()), std::nullopt});
  };
  // The thread gets copies of the path, the name and the side files, and no pointer to the row,
  // which can be removed while the rename runs. The fault handler above copied the sender before
  // it is moved in here.
  kiln_tasks::start_detached(
      "rename", std::move(failed),
      [sender = std::move(sender), from = row->dest, wanted, folder, side_files = row->produced] {
        sender.send(rename_finished(from, wanted, folder, side_files));
      });
  work.finished_renames.push_back(FinishedRename{id, std::move(receiver)});
  return true;
}

// Brings the row and open windows in line with what happened on disk. The row may be gone by now,
// and then the complete windows, the notice and the extracts are still seen to. With in_flow false
// a failure is noted on the row but opens no notice.
void App::apply_finished_rename(std::uint64_t id, const RenameResult& result, bool in_flow) {
  auto* row = item(id);
  const auto& [outcome, torrent_note] = result;
  if (!outcome) {
    const std::string text = kiln_i18n::fill(i18n::t("The file could not be moved: {error}"),
                                             {{"error", outcome.error()}});
    if (row) {
      row->rename_on_complete.reset();
      row->note(text);
    }
    if (in_flow) windows.notice = Notice{std::string(i18n::t("Move/Rename")), text};
  } else {
    if (row) {
      row->rename_on_complete.reset();
      // A torrent's renamed folder is where the session finds its files from now on.
      if (row->torrent && row->torrent->folder == row->dest) row->torrent->folder = *outcome;
      // Comes after the torrent's folder was compared with row->dest, which needs the path from
      // before the rename.
      take_place(*row, *outcome);
    }
    for (auto& window : windows.complete_windows) {
      if (window.id == id) window.dest = *outcome;
    }
  }
  if (torrent_note && row) {
    row->note(kiln_i18n::fill(i18n::t("Sharing stopped: {error}"), {{"error", *torrent_note}}));
  }
  links.list_dirty = true;
  // Told after a failure too, so that an extraction waiting for the final name can go on either
  // way.
  work.extracts.finished(id, list.items, list.settings);
}

// Reserves the target here, then hands the work to the torrent service along with the reservation.
// The wanted name stays on the row until the service has taken the job, unlike in the plain
// rename, because a busy torrent has to be asked again.
bool App::rename_torrent(std::uint64_t id, bool folder) {
  auto* row = item(id);
  if (!work.torrents || !links.runtime) return false;
  auto target = dr::reserve_target_path(row->dest, *row->rename_on_complete, folder);
  if (!target) {
    row->rename_on_complete.reset();
    links.list_dirty = true;
    return false;
  }
  const torrents::Keep keep = session_hashes();
  auto [sender, receiver] = jvr_ipc::make_channel<RenameResult>();
  torrents::RenameAsk ask{
      .id = row->torrent->hash,
      .folder = row->torrent->folder,
      .from = row->dest,
      .to = target->path,
      .files = row->torrent->files,
      .reservation = std::move(target->reservation),
      .keep_sharing = keep.contains(row->torrent->hash),
      .is_folder = folder,
  };
  auto reply = [sender = std::make_shared<jvr_ipc::Sender<RenameResult>>(std::move(sender))](
                   torrents::RenameReply done) {
    sender->send(RenameResult{std::move(done.path), std::move(done.note)});
  };
  // A torrent busy with an action keeps its wanted name until the next pass.
  if (work.torrents->rename_finished(links.runtime->executor(), std::move(ask), std::move(reply),
                                     keep)) {
    // The receiver made above is dropped, and the next attempt makes a new channel.
    // poll_deferred_renames calls apply_deferred_rename for this id again.
    work.deferred_waiting.push_back(id);
    return true;
  }
  row->rename_on_complete.reset();
  links.list_dirty = true;
  work.finished_renames.push_back(FinishedRename{id, std::move(receiver)});
  return true;
}

void App::poll_deferred_renames() {
  // The list is emptied before the loop, so a torrent that is still busy goes into the new list
  // and waits for the next pass instead of being asked endlessly in this one.
  for (const std::uint64_t id : std::exchange(work.deferred_waiting, {})) {
    if (std::ranges::find(work.finished_renames, id, &FinishedRename::id) !=
        work.finished_renames.end())
      continue;
    (void)apply_deferred_rename(id);
  }

  std::vector<std::pair<std::uint64_t, RenameResult>> ended;
  std::vector<FinishedRename> running;
  for (auto& rename : work.finished_renames) {
    auto result = rename.done.try_recv();
    if (result) {
      ended.emplace_back(rename.id, std::move(*result));
    } else if (result.error() == jvr_ipc::RecvError::Empty) {
      // Empty means the rename is still running, and only such entries are kept. On any other
      // error no result can come, and the entry is dropped.
      running.push_back(std::move(rename));
    }
  }
  work.finished_renames = std::move(running);
  for (const auto& [id, result] : ended)
    apply_finished_rename(id, result, true);
}

}  // namespace skerrydownloadmanager::app

// Move/Rename: a row with nothing on disk is re-aimed, a finished row's file moves on a worker
// thread, a row part-way downloaded stays where it is.
#include <algorithm>
#include <set>

#include "app/core/app_log.hpp"
#include "app/finishing/move_worker.hpp"
#include "jvr_crash/logs/fault.hpp"
#include "kiln_i18n/fill.hpp"
#include "kiln_tasks/thread.hpp"
#include "skerry_rename/refusal.hpp"
#include "skerrydownloadmanager/app/app.hpp"
#include "skerrydownloadmanager/app/place.hpp"
#include "skerrydownloadmanager/dialogs/complete.hpp"
#include "skerrydownloadmanager/i18n/i18n.hpp"
#include "skerrydownloadmanager/model/job.hpp"

namespace skerrydownloadmanager::app {
namespace {

namespace fs = std::filesystem;

// The two kinds tell the pickers in windows.picks apart. They are used to see whether one is open
// already and to take it off the list when it answers.
constexpr std::string_view kSaveKind = "app-move-rename";
constexpr std::string_view kFolderKind = "app-move-many";

// A complete row can move because its file is whole, and one with no bytes because there is
// nothing on disk to move. A row stopped after its first bytes is neither, and a live one is
// refused whatever its state.
bool movable(const model::Item& row) {
  return !row.live && (row.status == model::Status::Complete || row.downloaded == 0);
}

fs::path folder_of(const fs::path& dest) {
  // A bare file name has no parent, and "." stands in for it, so the picker and the comparison of
  // folders never get an empty path.
  return dest.has_parent_path() ? dest.parent_path() : fs::path(".");
}

Notice move_failed(const std::string& error) {
  return Notice{
      std::string(i18n::t("Move/Rename")),
      kiln_i18n::fill(i18n::t("The file could not be moved: {error}"), {{"error", error}})};
}

// The target's file system took the bytes but not all the file says of itself: the user hears
// what is lost, since a file without its origin no longer tells where it came from.
std::string unkept_text(const fs::path& target, const jvr_platform::Unkept& unkept) {
  std::vector<std::string> lost = unkept.attributes;
  if (unkept.times) lost.emplace_back(i18n::t("the modification time"));
  if (unkept.mode) lost.emplace_back(i18n::t("the permissions"));
  std::string what;
  // Puts the separator before each part but the first, so two losses read as "a, b".
  for (const std::string& one : lost)
    what += (what.empty() ? "" : ", ") + one;
  return kiln_i18n::fill(
      i18n::t("{file} was moved, but the file system of {folder} cannot keep: {what}"),
      {{"file", target.filename().string()},
       {"folder", folder_of(target).string()},
       {"what", what}});
}

}  // namespace

Notice cant_move_notice() {
  return Notice{std::string(i18n::t("Move/Rename")),
                std::string(i18n::t("Only a finished download, or one not started yet, can be "
                                    "moved. Stop it and finish it first."))};
}

void App::move_rename(std::uint64_t id) {
  auto* row = item(id);
  if (!row) return;
  if (!movable(*row)) {
    windows.notice = cant_move_notice();
    return;
  }
  windows.move_pending = id;
  if (std::ranges::find(windows.picks, kSaveKind, &Pick::kind) != windows.picks.end()) return;
  windows.picks.push_back(Pick{std::string(kSaveKind), std::string(i18n::t("Move/Rename")),
                               folder_of(row->dest), row->file_name});
}

// One movable row is enough to open the picker, and the first one gives the folder it starts in.
// All ids are kept, even those that can't move, because move_many_picked tests each again when the
// folder is known.
void App::move_many(const std::vector<std::uint64_t>& ids) {
  const model::Item* first = nullptr;
  for (const std::uint64_t id : ids) {
    auto* row = item(id);
    if (row && movable(*row)) {
      first = row;
      break;
    }
  }
  if (first == nullptr) {
    windows.notice = cant_move_notice();
    return;
  }
  list.move_many_ids = ids;
  if (std::ranges::find(windows.picks, kFolderKind, &Pick::kind) != windows.picks.end()) return;
  windows.picks.push_back(Pick{std::string(kFolderKind), std::string(i18n::t("Move/Rename")),
                               folder_of(first->dest), std::nullopt});
}

void App::move_picked(const std::optional<fs::path>& target) {
  std::erase_if(windows.picks, [](const Pick& p) { return p.kind == kSaveKind; });
  // Taken out even when the picker was cancelled, so a later answer can't move a row from an
  // earlier question.
  const auto id = std::exchange(windows.move_pending, std::nullopt);
  if (target && id) start_move(*id, *target);
}

void App::move_many_picked(const std::optional<fs::path>& folder) {
  std::erase_if(windows.picks, [](const Pick& p) { return p.kind == kFolderKind; });
  if (!folder) return;
  std::set<fs::path> taken;
  bool refused = false;
  for (const std::uint64_t id : std::exchange(list.move_many_ids, {})) {
    auto* row = item(id);
    if (!row) continue;
    // Tested again, as a download may have started while the picker was open. Refused rows don't
    // stop the others, and one notice at the end speaks for them all.
    if (!movable(*row)) {
      refused = true;
      continue;
    }
    // A row already in the chosen folder is skipped before place_in is asked for a place, as it
    // has nowhere to go.
    if (deferred_rename::paths_refer_to_same_dir(folder_of(row->dest), *folder)) continue;
    start_move(id, place_in(*folder, row->file_name, taken));
  }
  links.list_dirty = true;
  if (refused) windows.notice = cant_move_notice();
}

// A row that isn't complete and has no bytes is only given its new place, at once and without a
// thread. A complete one has its file moved on a thread, with the outcome read by poll_moves.
// Nothing happens when the target is the present path or the row is live.
void App::start_move(std::uint64_t id, const fs::path& target, bool replace) {
  auto* row = item(id);
  if (!row || target == row->dest || row->live) return;
  if (row->status != model::Status::Complete) {
    if (row->downloaded != 0) return;
    take_place(*row, target);
    links.list_dirty = true;
    return;
  }

  auto [sender, receiver] = jvr_ipc::make_channel<MoveOutcome>();
  // A move that throws, or gets no thread, ends as a failed move.
  auto failed = [sender](const kiln_tasks::Fault& fault) {
    jvr_crash::logs::log_fault(fault);
    sender.send(std::unexpected(fault.text()));
  };
  // The closure owns its copies of both paths, so it doesn't depend on the row. The fault handler
  // holds a second sender, copied before this one is moved, and can still report when the work
  // throws.
  kiln_tasks::start_detached("move", std::move(failed),
                             [sender = std::move(sender), from = row->dest, to = target, replace] {
                               sender.send(move_file(from, to, replace));
                             });
  row->note(std::string(i18n::t("Moving the file...")));
  // The row keeps its old path until poll_moves sees the move succeed, so a failed move leaves
  // nothing to undo.
  work.moves.push_back(FileMove{id, target, std::move(receiver)});
  links.list_dirty = true;
}

// Collects the outcomes first and applies them after the list of running moves is put back. An
// entry without an outcome is kept only while its channel is merely empty.
void App::poll_moves() {
  std::vector<std::pair<FileMove, MoveOutcome>> ended;
  std::vector<FileMove> running;
  for (auto& move : work.moves) {
    auto outcome = move.done.try_recv();
    if (outcome) {
      ended.emplace_back(std::move(move), std::move(*outcome));
    } else if (outcome.error() == jvr_ipc::RecvError::Empty) {
      running.push_back(std::move(move));
    }
  }
  work.moves = std::move(running);

  for (const auto& [move, outcome] : ended) {
    auto* row = item(move.id);
    if (!outcome) {
      // The row gets a short note and the notice carries the cause. The row's path is left alone,
      // since the file is still at its old place.
      if (row) row->note(std::string(i18n::t("The file could not be moved")));
      windows.notice = move_failed(outcome.error());
      links.list_dirty = true;
      continue;
    }
    // A list that isn't empty means the file did move but lost some of its attributes, times or
    // permissions. The user is told, and the row takes its new place below all the same.
    if (!outcome->empty()) {
      const std::string text = unkept_text(move.target, *outcome);
      log().warn("move: {}", text);
      if (row) row->note(text);
      windows.notice = Notice{std::string(i18n::t("Move/Rename")), text};
    }
    if (row) take_place(*row, move.target);
    for (auto& window : windows.complete_windows) {
      // A download-complete window opened before the move keeps a path of its own, which would
      // otherwise go on pointing at the old place.
      if (window.id == move.id) window.dest = move.target;
    }
    links.list_dirty = true;
  }
}

}  // namespace skerrydownloadmanager::app

// Download groups: one report when every member of a group has ended.
#include <algorithm>
#include <set>

#include "app/core/app_log.hpp"
#include "skerrydownloadmanager/app/app.hpp"
#include "skerrydownloadmanager/app/unix_now.hpp"
#include "skerrydownloadmanager/dialogs/complete.hpp"
#include "skerrydownloadmanager/model/job.hpp"

namespace skerrydownloadmanager::app {
namespace {

// Ids whose rows are gone are skipped. The pointers aim into the list's own rows, so they must be
// used before any row is added or removed.
std::vector<const model::Item*> rows_of(const App& app, const std::vector<std::uint64_t>& ids) {
  std::vector<const model::Item*> rows;
  for (const std::uint64_t id : ids) {
    if (const auto* row = app.item(id)) rows.push_back(row);
  }
  return rows;
}

dialogs::GroupDone group_window(const std::vector<const model::Item*>& finished,
                                const std::vector<const model::Item*>& failed) {
  dialogs::GroupDone window;
  for (const auto* row : finished) {
    window.ids.push_back(row->id);
    // A row of unknown size counts with the bytes it has downloaded.
    window.total_bytes += row->size.value_or(row->downloaded);
  }
  for (const auto* row : failed) {
    window.ids.push_back(row->id);
    window.failed.push_back({row->file_name, row->error});
  }
  // The folder comes from the first finished row, or from the first failed one when none finished;
  // with neither, both fields keep their defaults.
  const model::Item* first = !finished.empty() ? finished.front()
                             : !failed.empty() ? failed.front()
                                               : nullptr;
  if (first != nullptr) {
    window.first = first->id;
    window.folder = first->dest.parent_path();
  }
  window.finished = finished.size();
  return window;
}

}  // namespace

// Gives each grouped row a standing, lets finish::settle pick the groups that are done, then
// unties their rows and reports each group once.
void App::settle_groups() {
  if (list.groups.empty()) return;
  std::set<std::uint64_t> running_members;
  for (const auto& q : list.queues) {
    if (q.running) running_members.insert(q.items.begin(), q.items.end());
  }

  std::vector<finish::Member> members;
  for (const auto& row : list.items) {
    if (!row.group || !list.groups.contains(*row.group)) continue;
    finish::Standing standing = finish::Standing::Stopped;
    // This test comes first so that a running job outweighs the status: a row already marked
    // Complete whose job is still live counts as waiting, and its group does not settle early.
    if (row.live || row.status == model::Status::Downloading || list.quota.holds(row.id)) {
      standing = finish::Standing::Waiting;
    } else if (row.status == model::Status::Complete) {
      standing = finish::Standing::Finished;
    } else if (row.status == model::Status::Error) {
      standing = finish::Standing::Failed;
    } else if (running_members.contains(row.id) && !frames.held.contains(row.id)) {
      standing = finish::Standing::Waiting;
    }
    members.push_back({row.id, *row.group, standing});
  }

  for (const finish::Settled& settled : finish::settle(members, list.groups)) {
    for (auto& row : list.items) {
      if (std::ranges::find(settled.finished, row.id) != settled.finished.end() ||
          std::ranges::find(settled.failed, row.id) != settled.failed.end()) {
        // Without its group the row is passed over on later calls, so it cannot be reported again.
        // The loop reaches rows directly, not through item(), so the change has to be marked here.
        row.group.reset();
        mark_changed(row);
      }
    }
    links.list_dirty = true;
    log().info("group {} done: {} finished, {} failed", settled.id, settled.finished.size(),
               settled.failed.size());
    if (!finish::active(list.snooze(), unix_now())) {
      frames.missed_completions += static_cast<std::uint32_t>(settled.finished.size());
      continue;
    }
    // With completion windows turned off, the group has still been settled and logged by this
    // point.
    if (!list.settings.show_complete) continue;
    if (const auto alone = finish::shown(settled)) {
      complete_window(*alone);
    } else {
      auto window = group_window(rows_of(*this, settled.finished), rows_of(*this, settled.failed));
      window.id = windows.next_group_window++;
      windows.group_done_windows.push_back(std::move(window));
    }
  }
}

}  // namespace skerrydownloadmanager::app

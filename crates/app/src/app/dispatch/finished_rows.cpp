// Rows 34 and 35 of the dialog pass: the notices of finished downloads and of finished
// groups, their footer choices, the snooze, and the files dragged out of them.
#include <algorithm>

#include "app/core/app_log.hpp"
#include "kiln_i18n/fill.hpp"
#include "skerrydownloadmanager/app/app.hpp"
#include "skerrydownloadmanager/app/place.hpp"
#include "skerrydownloadmanager/app/unix_now.hpp"
#include "skerrydownloadmanager/crash/crash.hpp"
#include "skerrydownloadmanager/dialogs/complete.hpp"
#include "skerrydownloadmanager/dialogs/open_file.hpp"
#include "skerrydownloadmanager/i18n/i18n.hpp"

namespace skerrydownloadmanager::app {

// A snooze with a length becomes an end time in Unix seconds, kept in both the live list and the
// settings: at 1000 with a length of 600 s, until is 1600. A choice for which snooze_length gives
// nothing sets only a flag on the list, and the settings get no copy of it.
void App::start_snooze(finish::SnoozeFor choice) {
  if (const auto length = finish::snooze_length(choice)) {
    const std::int64_t until = unix_now() + length->count();
    list.complete_snoozed_until = until;
    list.settings.complete_snoozed_until = until;
    log().info("download complete snoozed: for {} s", length->count());
  } else {
    list.complete_snoozed_to_restart = true;
    log().info("download complete snoozed: until the program starts again");
  }
  links.list_dirty = true;
}

// Both finished rows call this once for a window that has closed, however it was closed. The two
// choices are independent, so one closing can turn the notices off and start a snooze as well.
void App::footer_choices(bool dont_show, std::optional<finish::SnoozeFor> snooze) {
  if (dont_show) {
    list.settings.show_complete = false;
    links.list_dirty = true;
  }
  if (snooze) start_snooze(*snooze);
}

void App::complete_row(tk::Ui& ui) {
  // A program opened from the list waits for the user's yes.
  for (auto& file : dialogs::asked_to_run())
    windows.run_confirm.emplace(file, dialogs::runs_as_program_text(file));
  // run_confirm holds one file at a time, and the question is drawn before the early return below,
  // so it still shows when no completion window is open.
  if (windows.run_confirm) {
    crash::window("confirm-Open");
    const auto answer = dialogs::Confirm{windows.run_confirm->second, "Open"}.show(ui);
    if (!dialogs::is_open(answer)) {
      if (std::holds_alternative<dialogs::Done<dialogs::Nothing>>(answer))
        dialogs::open_download(windows.run_confirm->first, false, true);
      // The reset comes after open_download, which reads the path out of run_confirm. Both a yes
      // and a dismissal end here.
      windows.run_confirm.reset();
      ui.request_repaint();
    }
  }
  if (windows.complete_windows.empty()) return;
  // The list is moved out before the loop, so a window added during show lands in the emptied
  // member. Adding to the vector being walked could reallocate it and leave the loop's reference
  // dangling.
  auto open = std::exchange(windows.complete_windows, {});
  std::vector<dialogs::Complete> kept;
  for (auto& window : open) {
    crash::window(window.name());
    const auto shown = window.show(ui);
    if (dialogs::is_open(shown)) {
      kept.push_back(std::move(window));
      continue;
    }
    footer_choices(window.footer.dont_show, window.snooze);
    ui.request_repaint();
  }
  // A window opened while the pass ran goes after the kept ones.
  for (auto& added : windows.complete_windows)
    kept.push_back(std::move(added));
  windows.complete_windows = std::move(kept);
}

// Uses the same move-out and merge-back as complete_row, so windows opened during the pass survive
// it.
void App::group_done_row(tk::Ui& ui) {
  if (windows.group_done_windows.empty()) return;
  auto open = std::exchange(windows.group_done_windows, {});
  std::vector<dialogs::GroupDone> kept;
  for (auto& window : open) {
    crash::window(window.name());
    // "Open folder" shows the first file where it is now, not where it was when the group
    // ended.
    std::filesystem::path open_path = window.folder;
    // The folder stays as the fallback when the group has no first download or its row has left
    // the list.
    if (window.first)
      if (const auto* row = item(*window.first)) open_path = row->dest;
    const auto shown = window.show(ui, open_path);
    if (dialogs::is_open(shown)) {
      kept.push_back(std::move(window));
      continue;
    }
    footer_choices(window.footer.dont_show, window.snooze);
    if (const auto* done = std::get_if<dialogs::Done<dialogs::GroupAction>>(&shown);
        done && done->value == dialogs::GroupAction::ShowInList)
      show_in_list(window.ids, ui);
    ui.request_repaint();
  }
  for (auto& added : windows.group_done_windows)
    kept.push_back(std::move(added));
  windows.group_done_windows = std::move(kept);
}

void App::show_in_list(const std::vector<std::uint64_t>& ids, tk::Ui& ui) {
  ui.command(tk::cmd::Show{});
  ui.command(tk::cmd::Restore{});
  ui.command(tk::cmd::Focus{});
  // Rows deleted since the group ended are dropped. With none left, the main window has still been
  // raised, but the view and selection stay as they were.
  std::vector<std::uint64_t> kept;
  for (const std::uint64_t id : ids)
    if (item(id)) kept.push_back(id);
  if (kept.empty()) return;
  auto shown = shown_ids();
  const auto in_view = [&](std::uint64_t id) {
    return std::ranges::find(shown, id) != shown.end();
  };
  // One visible row is enough to keep the current view; only when none shows does the list switch
  // to All, and shown must then be read again. With 4 and 7 kept and only 7 in view, the view
  // stays, both get selected, and scroll_to is empty because the first one, 4, isn't shown.
  if (std::ranges::none_of(kept, in_view)) {
    list.view = View{View::All{}};
    shown = shown_ids();
  }
  list.selection.set_many(kept);
  const auto first = std::ranges::find(shown, kept.front());
  list.list_state.scroll_to =
      first == shown.end()
          ? std::nullopt
          : std::optional<std::size_t>(static_cast<std::size_t>(first - shown.begin()));
}

void App::take_drag_reports() {
  for (auto& report : dialogs::dragged_out()) {
    auto* row = item(report.id);
    // A report counts only while the row still points at the place the file was dragged from. A
    // row that was removed or has since moved is left alone.
    if (!row || row->dest != report.from) continue;
    if (const auto* to = std::get_if<std::filesystem::path>(&report.where)) {
      take_place(*row, *to);
      log().info("drag out: download {} moved with its file", report.id);
      row->note(kiln_i18n::fill(i18n::t("Dragged out of Download complete and moved to {folder}"),
                                {{"folder", to->parent_path().string()}}));
    } else {
      row->moved_away = true;
      log().info("drag out: download {}'s file moved where JVR can't follow", report.id);
      row->note(std::string(
          i18n::t("Dragged out of Download complete and moved to a place JVR couldn't learn")));
    }
    // Open completion windows carry their own dest and moved_away, so they are brought in line
    // after the row has been updated.
    for (auto& window : windows.complete_windows) {
      if (window.id != report.id) continue;
      window.dest = row->dest;
      window.moved_away = row->moved_away;
    }
    mark_changed(*row);
    links.list_dirty = true;
  }
}

}  // namespace skerrydownloadmanager::app

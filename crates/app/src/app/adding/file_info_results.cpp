// Row 32 of the dialog pass: the file information window shown, its download started early
// when the settings say so, its answer turned into a download, and the next waiting address
// opened.
#include <asio/post.hpp>

#include "jvr_engine/rt/runtime.hpp"
#include "jvr_toolkit/ui.hpp"
#include "skerrydownloadmanager/app/app.hpp"
#include "skerrydownloadmanager/crash/crash.hpp"
#include "skerrydownloadmanager/dialogs/complete.hpp"
#include "skerrydownloadmanager/dialogs/file_info.hpp"
#include "skerrydownloadmanager/model/job.hpp"
#include "skerrydownloadmanager/settings/categories.hpp"

namespace skerrydownloadmanager::app {
namespace {

namespace fs = std::filesystem;

// push_item puts "Added " in front, so the row's history starts with "Added from the browser" or
// "Added with Add URL" in the user's language.
std::string_view source_of(const jvr_ipc::Command& command) {
  return command.referer || command.cookies ? "from the browser" : "with Add URL";
}

}  // namespace

std::uint64_t App::push_file_info(const dialogs::FileInfo& dialog) {
  return push_item(dialog.url, dialog.dest(), dialog.category, dialog.description, dialog.size(),
                   dialog.login, dialog.command, source_of(dialog.command));
}

// Starts the download while the window is still open. If the folder isn't found nothing is added
// and early stays empty, so file_info_row tries again on a later pass.
void App::start_early(dialogs::FileInfo& dialog) {
  if (!dialog.folder_found()) return;
  const std::uint64_t id = push_file_info(dialog);
  if (auto* row = item(id)) {
    row->direct = dialog.direct;
    row->number_at_start = true;
  }
  // The id ties the open window to its row: the answer adopts that row instead of adding a second
  // one, and cancelling removes it.
  dialog.early = id;
  dialog.take_kept();
  start(id, false);
}

// While file_info_row works on the dialog it is moved out of windows.file_info, so this is false
// during that time.
bool App::started_by_file_info(std::uint64_t id) const {
  return windows.file_info && windows.file_info->early == id;
}

void App::keep_remembered(const dialogs::FileInfo& dialog) {
  if (auto chosen = dialog.remembered()) {
    if (list.settings.keep_category_dir(settings::published_categories(), chosen->first,
                                        dialogs::resolve_path(chosen->second),
                                        list.download_dir.path))
      links.list_dirty = true;
  }
}

// Used when no early download exists for the dialog; adopt_early handles the other case.
void App::add(dialogs::FileInfo& dialog, dialogs::Start answer) {
  keep_remembered(dialog);
  const std::uint64_t id = push_file_info(dialog);
  // Keyed by the new download's id; finish_overwrites looks it up once that download completes.
  if (dialog.replaces) overwrites[id] = *dialog.replaces;
  if (auto* row = item(id)) {
    if (dialog.name_guessed()) row->name_from_url = true;
    row->direct = dialog.direct;
    row->number_at_start = true;
  }
  list.selection.set(id);
  if (answer == dialogs::Start::Later) {
    queue_later({id}, list.settings.queue_panel_later);
  } else {
    dialog.take_kept();
    start(id, true);
  }
  links.list_dirty = true;
}

void App::adopt_early(std::uint64_t id, dialogs::FileInfo& dialog, dialogs::Start answer) {
  keep_remembered(dialog);
  const fs::path dest = dialog.dest();
  auto* row = item(id);
  if (!row) return;
  if (dialog.replaces) overwrites[id] = *dialog.replaces;
  row->category = dialog.category;
  row->description = dialog.description;
  // A new folder or name can't be given to a row whose job may still be writing. The row keeps its
  // old path here, and the new one waits in stops_to_finish until the job has ended.
  const bool moved = row->dest != dest;
  list.selection.set(id);
  if (moved) {
    stop(id);
    windows.stops_to_finish.emplace_back(id, std::pair{dest, answer == dialogs::Start::Now});
  } else if (answer == dialogs::Start::Now) {
    // The early download may have finished before the user answered, so there is nothing to start.
    // One that has ended otherwise is started again, and one still running only gets its progress
    // window.
    if (row->status == model::Status::Complete) {
      if (list.settings.show_complete) complete_window(id);
    } else if (!row->live) {
      start(id, true);
    } else {
      show_progress_window(id);
    }
  } else {
    stop(id);
  }
  if (answer == dialogs::Start::Later) queue_later({id}, list.settings.queue_panel_later);
  mark_changed(*row);
  links.list_dirty = true;
}

// This only asks the job to cancel. The row stays live until the job has ended, so work that needs
// its files released goes through stops_to_finish.
void App::stop(std::uint64_t id) {
  if (auto* row = item(id); row && row->live) row->live->job.cancel();
}

void App::finish_stopped() {
  if (windows.stops_to_finish.empty()) return;
  // The list is taken out whole, because entries whose job is still running are pushed back onto
  // the member during the loop and wait for the next pass.
  auto entries = std::exchange(windows.stops_to_finish, {});
  for (auto& entry : entries) {
    auto& [id, change] = entry;
    auto* row = item(id);
    if (!row) continue;
    if (row->live) {
      windows.stops_to_finish.push_back(std::move(entry));
      continue;
    }
    // Path and state are copied now: the row is changed or removed below, while the deletion may
    // run later on another thread.
    const fs::path old = row->dest;
    const bool complete = row->status == model::Status::Complete;
    auto remove_later = [this, old, complete] {
      if (!links.runtime) {
        remove_files_of(old, complete);
        return;
      }
      // Deleting runs on the blocking pool so that a slow disk doesn't hold up the frame.
      asio::post(links.runtime->blocking_pool(),
                 [old, complete] { remove_files_of(old, complete); });
    };
    // An entry without a change is an abandoned download: its files, its completion windows and
    // its row all go. An entry with one keeps the row and gives it the new path.
    if (!change) {
      remove_later();
      std::erase_if(windows.complete_windows,
                    [&](const dialogs::Complete& c) { return c.id == id; });
      remove_downloads({id}, false);
    } else {
      const auto& [dest, start_it] = *change;
      // With an unchanged path the old files are removed at once. A deletion posted for later
      // could hit the file that the restarted download writes to the same place.
      if (dest == old)
        remove_files_of(old, complete);
      else
        remove_later();
      if (dest.has_filename()) row->file_name = dest.filename().string();
      row->dest = dest;
      // The old files are being removed, so the row counts from zero again.
      row->downloaded = 0;
      set_status(*row, model::Status::Stopped);
      row->number_at_start = true;
      mark_changed(*row);
      if (start_it) start(id, true);
    }
    links.list_dirty = true;
  }
}

void App::file_info_row(tk::Ui& ui) {
  if (windows.file_info) {
    // The dialog is moved out for the length of the pass and put back only if it is still open;
    // otherwise the window is closed by then.
    dialogs::FileInfo dialog = std::move(*std::exchange(windows.file_info, std::nullopt));
    crash::window("file-info");
    if (list.settings.start_immediately && !dialog.early && dialog.probed()) start_early(dialog);
    dialog.waiting = list.new_urls.size();
    const dialogs::Outcome<dialogs::Start> shown = dialog.show(ui);
    // The questions it asks in windows of their own.
    if (dialog.asks_to_create_folder()) crash::window("create-folder");
    if (dialog.asking) crash::window("cancel-waiting");
    if (std::exchange(dialog.add_category, false)) {
      windows.category_for_file_info = true;
      run(Cmd(Cmd::Kind::AddCategory), std::nullopt, ui.context());
    }
    const auto* done = std::get_if<dialogs::Done<dialogs::Start>>(&shown);
    if (done) {
      const fs::path folder = dialog.dest().parent_path();
      if (!folder.empty()) {
        settings::remember(list.settings.folder_history, dialogs::display_path(folder));
        links.list_dirty = true;
      }
    }
    // An early download of another address, or with another direct setting, no longer fits the
    // dialog and is discarded. This comes before the answer is handled, so a changed address ends
    // in add and not in adopt_early.
    if (dialog.early) {
      const auto* row = item(*dialog.early);
      if (row && (row->url.str() != dialog.url.str() || row->direct != dialog.direct)) {
        stop(*dialog.early);
        windows.stops_to_finish.emplace_back(*dialog.early, std::nullopt);
        dialog.early.reset();
      }
    }
    if (dialogs::is_open(shown)) {
      windows.file_info = std::move(dialog);
    } else if (done) {
      if (dialog.early)
        adopt_early(*dialog.early, dialog, done->value);
      else
        add(dialog, done->value);
      ui.request_repaint();
    } else {
      if (dialog.cancel_waiting) list.new_urls.clear();
      // Cancelling the window also takes back the download it started on its own.
      if (dialog.early) {
        stop(*dialog.early);
        windows.stops_to_finish.emplace_back(*dialog.early, std::nullopt);
      }
      ui.request_repaint();
    }
  }
  // Waiting addresses are opened one at a time, and only when no file information window is left.
  if (!windows.file_info && !list.new_urls.empty()) {
    auto [address, command] = std::move(list.new_urls.front());
    list.new_urls.pop_front();
    open_file_info(std::move(address), std::move(command));
    ui.request_repaint();
  }
  // Runs with or without a window, since a cancelled job can take longer to end than the window
  // that stopped it.
  finish_stopped();
}

}  // namespace skerrydownloadmanager::app

// Carrying out a UI command: a window opened, a setting flipped, or the chosen downloads handed
// to the operation that does the work.
#include <algorithm>

#include "app_log.hpp"
#include "jvr_platform/data_dir.hpp"
#include "kiln_i18n/fill.hpp"
#include "skerrydownloadmanager/app/app.hpp"
#include "skerrydownloadmanager/i18n/i18n.hpp"
#include "skerrydownloadmanager/launch/launch.hpp"
#include "skerrydownloadmanager/model/job.hpp"
#include "skerrydownloadmanager/renderer/choice.hpp"
#include "skerrydownloadmanager/theme/apply.hpp"
#include "skerrydownloadmanager/theme/current.hpp"
#include "skerrydownloadmanager/theme/fonts.hpp"

namespace skerrydownloadmanager::app {
namespace {

namespace fs = std::filesystem;
using K = Cmd::Kind;

// Also used by run to turn these commands away from a row that isn't a torrent, so a new torrent
// command that acts on one row belongs in this list.
bool is_torrent_command(K kind) {
  switch (kind) {
    case K::TorrentRecheck:
    case K::TorrentReannounce:
    case K::TorrentInOrder:
    case K::TorrentEndsFirst:
    case K::TorrentAddTrackers:
    case K::TorrentFiles:
    case K::TorrentCopyMagnet:
      return true;
    default:
      return false;
  }
}

// Commands that act on one download and wait for a window of their own.
bool is_subject_window(K kind) {
  switch (kind) {
    case K::OpenWith:
    case K::OpenFolder:
    case K::Properties:
    case K::VerifyChecksum:
      return true;
    default:
      return is_torrent_command(kind);
  }
}

}  // namespace

// Only asks the job to cancel: live and the status are left as they are here. The id enters held
// only for a row that was running, so stopping an idle or unknown row leaves no mark.
void App::stop_by_hand(std::uint64_t id) {
  auto* it = item(id);
  if (!it || !it->live) return;
  it->live->job.cancel();
  held.insert(id);
}

// False for an unknown id, a running row, a torrent and a video. A gallery isn't excluded, and a
// finished row qualifies as well as a failed one.
bool App::can_redownload(std::uint64_t id) const {
  auto* it = item(id);
  return it && !it->live && !it->torrent && !it->video;
}

// Works out the rows first, then deals with the windows that need one row, then switches on the
// rest. Commands for many rows use ids, those for a single row use subject_row, which may be null.
void App::run(const Cmd& command, std::optional<std::uint64_t> row, tk::Context& context) {
  (void)context;
  log().info("command {}", command.debug());
  const std::vector<std::uint64_t> ids = targets(row);
  // The row given with the command wins over the selection. Without one, a selection counts only
  // when it is a single row: with rows 4 and 7 selected there is no subject, and commands that
  // need one do nothing.
  std::optional<std::uint64_t> subject = row;
  if (!subject && selection.selected.size() == 1) subject = selection.selected.front();
  const auto subject_row = [&]() -> model::Item* {
    if (!subject) return nullptr;
    return item(*subject);
  };
  // A window this build does not draw yet: what was asked is kept until it can be shown.
  const auto later_window = [&] {
    // The same command asked twice before its window is shown is kept once.
    if (std::ranges::find(pending_windows.commands, command) == pending_windows.commands.end()) {
      pending_windows.commands.push_back(command);
    }
  };

  // The delete question decides when it is on; rows that run are never removed.
  const auto ask_delete = [&](const std::vector<std::uint64_t>& chosen, bool files_too) {
    // Running rows are dropped here, before the question, so a choice of running rows only ends
    // without asking anything.
    std::vector<std::uint64_t> kept;
    for (const std::uint64_t id : chosen) {
      auto* it = item(id);
      if (it && !it->live) kept.push_back(id);
    }
    if (kept.empty()) return;
    // With the question on, nothing is removed yet. Only the command is kept, not the filtered
    // ids.
    if (settings.confirm_delete) {
      later_window();
    } else {
      // Either the setting or the command is enough to take the files too: a plain Remove with
      // delete_files_too on deletes them as RemoveWithFiles does.
      remove_downloads(kept, settings.delete_files_too || files_too);
    }
  };

  const K kind = command.kind();
  // These commands return here and never reach the switch. Without a subject they are dropped, not
  // kept for later, and so is a torrent command on any other row.
  if (is_subject_window(kind)) {
    const model::Item* item = subject_row();
    if (!item || (is_torrent_command(kind) && !item->torrent)) return;
    later_window();
    return;
  }

  switch (kind) {
    case K::Exit:
      log().info("quitting");
      quit();
      break;
    case K::Stop:
      for (const std::uint64_t id : ids)
        stop_by_hand(id);
      break;
    case K::Remove:
    case K::RemoveWithFiles:
      ask_delete(ids, kind == K::RemoveWithFiles);
      break;
    case K::Resume:
      // Rows that can't start are passed over one by one, so a mixed selection still resumes the
      // others. The true asks start to show the progress window.
      for (const std::uint64_t id : ids) {
        auto* it = item(id);
        if (it && it->can_start()) start(id, true);
      }
      break;
    case K::StopAll:
      stop_all();
      break;
    case K::DeleteCompleted: {
      // The ids are collected before anything is removed, since remove_downloads erases from the
      // list being walked here. The whole list is searched, whatever is selected.
      std::vector<std::uint64_t> complete;
      for (const auto& item : items) {
        if (item.status == model::Status::Complete) complete.push_back(item.id);
      }
      ask_delete(complete, false);
      break;
    }
    case K::StartQueue:
      start_queue(command.index());
      break;
    case K::StopQueue:
      stop_queue(command.index());
      break;
    case K::ToggleDropTarget:
      settings.drop_target = !settings.drop_target;
      list_dirty = true;
      break;
    case K::ShowMain:
      main_window.window_hidden = false;
      pending_windows.main = true;
      break;
    case K::Redownload:
      // Only the question is set up here; no file or row is touched until it is answered.
      if (const model::Item* item = subject_row(); item && can_redownload(item->id)) {
        redownload = {item->id,
                      kiln_i18n::fill(i18n::t("Download \"{name}\" again from the start? A "
                                              "finished file is replaced when the new download "
                                              "completes."),
                                      {{"name", item->file_name}})};
      }
      break;
    case K::DeleteCategory:
      // General and Torrents can't be deleted, so the command is ignored for them without a
      // message.
      if (command.category() != model::Category::Tag::General &&
          command.category() != model::Category::Tag::Torrents) {
        later_window();
      }
      break;
    case K::DeleteQueue:
      // Both ends are checked before queues is indexed: queues below kFirstDeletableQueue stay,
      // and an index past the last queue does nothing.
      if (command.index() >= queue::kFirstDeletableQueue && command.index() < queues.size()) {
        queue_delete = {command.index(),
                        kiln_i18n::fill(i18n::t("Delete the queue \"{queue}\"? Its downloads "
                                                "stay in the list."),
                                        {{"queue", queues[command.index()].name}})};
      }
      break;
    case K::Browse: {
      const fs::path folder =
          model::category_folder(command.category(), download_dir.path, settings.category_dirs);
      // The folder is created first so that there is something to open for a category that has no
      // downloads yet. An error is ignored, and the open is tried anyway.
      std::error_code ec;
      fs::create_directories(folder, ec);
      launch::open(folder.string());
      break;
    }
    case K::OpenThemesFolder:
      if (const auto data = jvr_platform::data_dir()) {
        std::error_code ec;
        fs::create_directories(*data / "themes", ec);
        launch::open((*data / "themes").string());
      }
      break;
    case K::DoubleClickOpen:
      settings.double_click_open = command.on();
      list_dirty = true;
      break;
    case K::AddToQueue: {
      // The index is checked once here; the loop below indexes queues with it without looking
      // again.
      if (command.index() >= queues.size()) break;
      for (const std::uint64_t id : ids) {
        auto* it = item(id);
        if (!it) continue;
        // A finished file only belongs in a queue that keeps files in step.
        if (it->status == model::Status::Complete && !queues[command.index()].sync) continue;
        // A download is in one queue at most, so it leaves the others before it joins this one. A
        // row moved from queue 0 to queue 2 is erased from 0 and goes to the end of 2; adding it
        // to 2 again leaves its place unchanged.
        for (std::size_t q = 0; q < queues.size(); ++q) {
          if (q != command.index()) std::erase(queues[q].items, id);
        }
        auto& members = queues[command.index()].items;
        if (std::ranges::find(members, id) == members.end()) members.push_back(id);
      }
      list_dirty = true;
      break;
    }
    case K::RemoveFromQueue:
      for (const std::uint64_t id : ids) {
        // The row leaves whichever queue holds it; the command's index isn't used.
        for (auto& q : queues)
          std::erase(q.items, id);
      }
      list_dirty = true;
      break;
    case K::ToggleCategories:
      main_window.show_categories = !main_window.show_categories;
      break;
    case K::ToggleDarkMode:
      settings.dark_mode_support = !settings.dark_mode_support;
      list_dirty = true;
      break;
    case K::ToggleAlwaysDark:
      settings.always_dark = !settings.always_dark;
      list_dirty = true;
      break;
    case K::Theme:
      settings.theme = command.name();
      list_dirty = true;
      // The choice is saved in either case, but without a window there is nothing to restyle.
      if (!headless) {
        // Problems of the chosen theme are logged by the choice itself.
        (void)theme::select(settings.theme, context);
        theme::apply_theme(context);
        theme::apply_mode(context);
        // The next frame colours the title bar for the new theme.
        main_state.title_bar_coloured = false;
        context.request_repaint(tk::Context::root_id());
      }
      break;
    case K::DrawWith:
      if (const auto data = jvr_platform::data_dir()) {
        // Choosing a way to draw by hand clears its remembered failure. OpenGL has a record of its
        // own, apart from the one used for the other choices.
        if (command.api() == renderer::Api::OpenGl) {
          renderer::forget_gl_failure(*data);
        } else {
          renderer::forget_failure(*data);
        }
      }
      log().info("draw with {} from the next start", Cmd::draw_with(command.api()).debug());
      // Only the setting changes; the window goes on with the renderer it has until the program
      // starts again.
      settings.renderer = command.api();
      list_dirty = true;
      break;
    case K::SmoothText:
      settings.smooth_text = command.on();
      list_dirty = true;
      // A repaint is asked for only when classic_text returns true.
      if (!headless && theme::classic_text(context, settings.smooth_text))
        context.request_repaint(tk::Context::root_id());
      break;
    case K::Language:
      settings.language = command.code();
      settings.language_asked = true;
      i18n::set_lang(settings.language);
      list_dirty = true;
      if (!headless) {
        (void)theme::language_fonts(context);
        context.request_repaint(tk::Context::root_id());
      }
      break;
    case K::Open:
      if (const model::Item* item = subject_row()) open_item(item->id);
      break;
    case K::Export:
      export_list(command.on());
      break;
    case K::Import:
      import_list(command.on());
      break;
    case K::MoveRename:
      // Two or more targets are moved together; anything else needs a subject.
      if (ids.size() >= 2) {
        move_many(ids);
      } else if (const model::Item* item = subject_row()) {
        move_rename(item->id);
      }
      break;
    case K::ToggleColumn:
      // An index without a column is ignored, as it would read past the end of visible.
      if (command.index() < list_state.visible.size()) {
        list_state.visible[command.index()] = !list_state.visible[command.index()];
      }
      break;
    case K::LimiterOn:
    case K::LimiterOff:
      settings.speed_limit_on = kind == K::LimiterOn;
      list_dirty = true;
      break;
    case K::RefreshAddress:
      if (const model::Item* item = subject_row()) {
        if (auto page = item->web_page()) launch::open_page(*page);
        // Properties is pushed directly because later_window would keep RefreshAddress, the
        // command being run. It is kept even when the row has no web page to open.
        pending_windows.commands.push_back(Cmd(K::Properties));
      }
      break;
    case K::Find:
      // A find bar that is already open is left alone, with whatever was typed in it; a new one
      // starts from the last search.
      if (!find_bar) find_bar = find::Find::make(last_find);
      break;
    case K::FindNext:
      // Without an earlier search there is nothing to repeat, so the command waits for a window
      // instead.
      if (last_find) {
        find_next(*last_find);
      } else {
        later_window();
      }
      break;
    case K::Arrange:
      // A command without a column removes the sorting.
      if (auto column = command.column()) {
        list_state.sort = std::pair{*column, true};
      } else {
        list_state.sort.reset();
      }
      break;
    case K::ClearFilters:
      list_state.filters.fill(std::nullopt);
      break;
    case K::SelectAll: {
      // Only the rows shown now are selected, so rows hidden by the view or a filter stay out of
      // what is done next.
      const auto shown = shown_ids();
      selection.apply(selection::All{}, shown);
      break;
    }
    case K::ShowAll:
      view = View{View::All{}};
      break;
    case K::ResetColumns:
      list_state.reset_columns();
      break;
    case K::Extract:
      for (const std::uint64_t id : ids) {
        if (const model::Item* row = item(id)) extracts.offer(*row, items, settings, true);
      }
      break;
    case K::None:
      break;
    default:
      // A command without a case above isn't lost: it is kept until its window can be shown.
      later_window();
      break;
  }
}

}  // namespace skerrydownloadmanager::app

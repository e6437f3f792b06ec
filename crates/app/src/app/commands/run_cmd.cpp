// Carrying out a UI command: a window opened, a setting flipped, or the chosen downloads handed
// to the operation that does the work.
#include <algorithm>

#include "app/core/app_log.hpp"
#include "jvr_engine/hosts/host_limits.hpp"
#include "jvr_platform/data_dir.hpp"
#include "kiln_i18n/fill.hpp"
#include "skerrydownloadmanager/app/app.hpp"
#include "skerrydownloadmanager/batch/batch.hpp"
#include "skerrydownloadmanager/dialogs/add_url.hpp"
#include "skerrydownloadmanager/dialogs/category_dialog.hpp"
#include "skerrydownloadmanager/dialogs/delete_questions.hpp"
#include "skerrydownloadmanager/dialogs/open_file.hpp"
#include "skerrydownloadmanager/dialogs/speed_settings.hpp"
#include "skerrydownloadmanager/find/dialog.hpp"
#include "skerrydownloadmanager/find/find.hpp"
#include "skerrydownloadmanager/help/help.hpp"
#include "skerrydownloadmanager/help/windows.hpp"
#include "skerrydownloadmanager/i18n/i18n.hpp"
#include "skerrydownloadmanager/langpick/picker.hpp"
#include "skerrydownloadmanager/launch/launch.hpp"
#include "skerrydownloadmanager/model/job.hpp"
#include "skerrydownloadmanager/options/options.hpp"
#include "skerrydownloadmanager/renderer/choice.hpp"
#include "skerrydownloadmanager/root/clipboard.hpp"
#include "skerrydownloadmanager/root/offscreen.hpp"
#include "skerrydownloadmanager/rssdlg/window.hpp"
#include "skerrydownloadmanager/scale/scale.hpp"
#include "skerrydownloadmanager/scheduler/scheduler.hpp"
#include "skerrydownloadmanager/theme/apply.hpp"
#include "skerrydownloadmanager/theme/current.hpp"
#include "skerrydownloadmanager/theme/fonts.hpp"
#include "skerrydownloadmanager/torrentdlg/add_trackers.hpp"
#include "skerrydownloadmanager/torrentdlg/settings.hpp"
#include "skerrydownloadmanager/torrentfiles/torrent_files.hpp"
#include "skerrydownloadmanager/torrents/files.hpp"

namespace skerrydownloadmanager::app {
namespace {

namespace fs = std::filesystem;
using K = Cmd::Kind;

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
    case K::TorrentAddTrackers:
    case K::TorrentFiles:
      return true;
    default:
      return false;
  }
}

}  // namespace

void App::stop_by_hand(std::uint64_t id) {
  if (stop_waiting_for_room(id)) frames.held.insert(id);
  auto* it = item(id);
  if (!it || !it->live) return;
  it->live->job.cancel();
  frames.held.insert(id);
}

bool App::can_redownload(std::uint64_t id) const {
  auto* it = item(id);
  return it && !it->live && !it->torrent && !it->video;
}

void App::torrent_command(Cmd::Kind kind, std::uint64_t id, tk::Context& context) {
  switch (kind) {
    case K::TorrentRecheck:
      torrent_act(id, torrents::Act{torrents::Act::Recheck{}});
      break;
    case K::TorrentReannounce:
      torrent_act(id, torrents::Act{torrents::Act::Reannounce{}});
      break;
    case K::TorrentInOrder:
    case K::TorrentEndsFirst:
      toggle_torrent_order(id, kind == K::TorrentInOrder);
      break;
    case K::TorrentCopyMagnet: {
      const model::Item* row = item(id);
      // The kept .torrent's link names its trackers too; without it the row's own address.
      std::string link = torrents::magnet_of(row->torrent->hash).value_or(row->url.str());
      if (auto text = write_clipboard(offscreen(), std::move(link))) context.copy_text(*text);
      break;
    }
    default:
      break;
  }
}

void App::run(const Cmd& command, std::optional<std::uint64_t> row, tk::Context& context) {
  log().info("command {}", command.debug());
  const std::vector<std::uint64_t> ids = list.targets(row);
  std::optional<std::uint64_t> subject = row;
  if (!subject && list.selection.selected.size() == 1) subject = list.selection.selected.front();
  const auto subject_row = [&]() -> model::Item* {
    if (!subject) return nullptr;
    return item(*subject);
  };
  // A window this build does not draw yet: what was asked is kept until it can be shown.
  const auto later_window = [&] {
    if (std::ranges::find(windows.pending_windows.commands, command) ==
        windows.pending_windows.commands.end()) {
      windows.pending_windows.commands.push_back(command);
    }
  };

  const K kind = command.kind();
  if (kind == K::Properties) {
    if (const model::Item* item = subject_row()) properties(item->id);
    return;
  }
  if (kind == K::VerifyChecksum) {
    if (const model::Item* item = subject_row()) open_checksum(item->id);
    return;
  }
  if (is_subject_window(kind)) {
    const model::Item* item = subject_row();
    if (!item || (is_torrent_command(kind) && !item->torrent)) return;
    if (kind == K::TorrentFiles) {
      // A new request replaces the open list, also when it opens none.
      windows.torrent_files = torrentfiles::TorrentFiles::make(*item, *work.torrents);
      return;
    }
    if (kind == K::TorrentAddTrackers) {
      windows.add_trackers = torrentdlg::AddTrackers::make(item->id, item->file_name);
      return;
    }
    later_window();
    return;
  }
  if (is_torrent_command(kind)) {
    const model::Item* item = subject_row();
    if (!item || !item->torrent) return;
    torrent_command(kind, item->id, context);
    return;
  }

  switch (kind) {
    case K::OpenWith:
    case K::OpenFolder:
      if (const model::Item* it = subject_row()) {
        if (kind == K::OpenWith)
          dialogs::open_download_with(it->dest, it->moved_away);
        else
          dialogs::show_download_in_folder(it->dest, it->moved_away);
      }
      break;
    case K::HelpPage:
    case K::ReportProblem:
    case K::RateInStore:
    case K::Support: {
      const bool opened = kind == K::HelpPage        ? help::open_page(command.name())
                          : kind == K::ReportProblem ? help::report_problem()
                          : kind == K::RateInStore   ? help::rate_in_store()
                                                     : help::support();
      if (!opened) windows.notice = Notice{std::string(i18n::t("Help")), help::without_site()};
      break;
    }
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
      for (const std::uint64_t id : ids) {
        auto* it = item(id);
        if (it && it->can_start()) start(id, true);
      }
      break;
    case K::StopAll:
      stop_all();
      break;
    case K::DeleteCompleted:
      delete_completed();
      break;
    case K::AddCategory:
      if (!windows.category_dialog) windows.category_dialog = categories::CategoryDialog{};
      break;
    case K::CategoryProps:
      windows.category_dialog = categories::CategoryDialog::edit(
          command.category(), model::category_folder(command.category(), list.download_dir.path,
                                                     list.settings.category_dirs));
      break;
    case K::Batch:
      if (!windows.batch_dialog) windows.batch_dialog.emplace();
      break;
    case K::LinkGrabber:
      show_import({}, "");
      break;
    case K::RssFeeds:
      if (!windows.rss_window) windows.rss_window.emplace(work.rss, command.on() ? 1 : 0);
      break;
    case K::BatchClipboard:
      windows.batch_prefill = jvr_platform::clipboard::Prefill::ask();
      break;
    case K::About:
      windows.about_open = true;
      break;
    case K::Shortcuts:
      windows.shortcuts_open = true;
      break;
    case K::TellFriend:
      if (!windows.tell_friend) windows.tell_friend.emplace();
      break;
    case K::CheckUpdates:
      if (!windows.updates) {
        windows.updates.emplace();
        windows.updates->running_check = start_update_check();
      }
      break;
    case K::AddUrl:
      windows.add_url = dialogs::AddUrl::from_clipboard(list.settings.url_history);
      break;
    case K::VideoPage:
      video_window(std::nullopt, {});
      break;
    case K::StartQueue:
      start_queue(command.index());
      break;
    case K::StopQueue:
      stop_queue(command.index());
      break;
    case K::ToggleDropTarget:
      list.settings.drop_target = !list.settings.drop_target;
      links.list_dirty = true;
      break;
    case K::ShowMain:
      if (frames.headless)
        main_window.window_hidden = false;
      else
        show_window(context);
      break;
    case K::Redownload:
      if (const model::Item* item = subject_row(); item && can_redownload(item->id)) {
        windows.redownload = {
            item->id, kiln_i18n::fill(i18n::t("Download \"{name}\" again from the start? A "
                                              "finished file is replaced when the new download "
                                              "completes."),
                                      {{"name", item->file_name}})};
      }
      break;
    case K::DeleteCategory:
      if (command.category() != model::Category::Tag::General &&
          command.category() != model::Category::Tag::Torrents) {
        windows.delete_category = dialogs::DeleteCategory{command.category()};
      }
      break;
    case K::DeleteQueue:
      if (command.index() >= queue::kFirstDeletableQueue && command.index() < list.queues.size()) {
        windows.queue_delete = {
            command.index(), kiln_i18n::fill(i18n::t("Delete the queue \"{queue}\"? Its downloads "
                                                     "stay in the list."),
                                             {{"queue", list.queues[command.index()].name}})};
      }
      break;
    case K::Browse: {
      const fs::path folder = model::category_folder(command.category(), list.download_dir.path,
                                                     list.settings.category_dirs);
      std::error_code ec;
      fs::create_directories(folder, ec);
      launch::open(folder.string());
      break;
    }
    case K::AddThemeFile:
      pick_theme_file();
      break;
    case K::OpenThemesFolder:
      if (const auto data = jvr_platform::data_dir()) {
        std::error_code ec;
        fs::create_directories(*data / "themes", ec);
        launch::open((*data / "themes").string());
      }
      break;
    case K::DoubleClickOpen:
      list.settings.double_click_open = command.on();
      links.list_dirty = true;
      break;
    case K::AddToQueue:
      join_queue(command.index(), ids, true);
      break;
    case K::RemoveFromQueue:
      leave_queues(ids);
      break;
    case K::ToggleCategories:
      main_window.show_categories = !main_window.show_categories;
      break;
    case K::ToggleDarkMode:
      list.settings.dark_mode_support = !list.settings.dark_mode_support;
      links.list_dirty = true;
      break;
    case K::ToggleAlwaysDark:
      list.settings.always_dark = !list.settings.always_dark;
      links.list_dirty = true;
      break;
    case K::Theme:
      list.settings.theme = command.name();
      links.list_dirty = true;
      if (!frames.headless) {
        // Problems of the chosen theme are logged by the choice itself.
        (void)theme::select(list.settings.theme, context);
        theme::apply_theme(context);
        theme::apply_mode(context);
        // The next frame colours the title bar for the new theme.
        main_state.title_bar_coloured = false;
        context.request_repaint(tk::Context::root_id());
      }
      break;
    case K::DrawWith:
      if (const auto data = jvr_platform::data_dir()) {
        if (command.api() == renderer::Api::OpenGl) {
          renderer::forget_gl_failure(*data);
        } else {
          renderer::forget_failure(*data);
        }
      }
      log().info("draw with {} from the next start", Cmd::draw_with(command.api()).debug());
      list.settings.renderer = command.api();
      links.list_dirty = true;
      break;
    case K::InterfaceSize:
      list.settings.interface_size = scale::nearest_step(command.percent());
      links.list_dirty = true;
      if (!frames.headless) {
        scale::set(context, list.settings.interface_size);
        context.request_repaint(tk::Context::root_id());
      }
      break;
    case K::SmoothText:
      list.settings.smooth_text = command.on();
      links.list_dirty = true;
      if (!frames.headless && theme::classic_text(context, list.settings.smooth_text))
        context.request_repaint(tk::Context::root_id());
      break;
    case K::ChooseLanguage:
      if (!windows.language_picker)
        windows.language_picker = langpick::Picker::chosen(list.settings.language);
      break;
    case K::Language:
      list.settings.language = command.code();
      list.settings.language_asked = true;
      i18n::set_lang(list.settings.language);
      if (main_window.tray_icon) main_window.tray_icon->menu.relabel();
      links.list_dirty = true;
      if (!frames.headless) {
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
      if (command.index() < list.list_state.visible.size()) {
        list.list_state.visible[command.index()] = !list.list_state.visible[command.index()];
      }
      break;
    case K::LimiterOn:
    case K::LimiterOff:
      list.settings.speed_limit_on = kind == K::LimiterOn;
      links.list_dirty = true;
      break;
    case K::Options:
      if (windows.options_window)
        windows.options_window->raise();
      else
        windows.options_window =
            options::OptionsDialog::make(list.settings, list.download_dir.path,
                                         work.host_limits
                                             ? work.host_limits->learned()
                                             : std::vector<std::pair<std::string, std::uint32_t>>{})
                .with_remote(work.remote);
      break;
    case K::Scheduler:
      scheduler_open().raise = true;
      break;
    case K::ScheduleQueue:
    case K::EditQueue:
      scheduler_open().open_on(command.index(), kind == K::EditQueue ? 1 : 0);
      break;
    case K::NewQueue:
      scheduler_open().new_queue();
      break;
    case K::LimiterSettings:
      if (!windows.speed_dialog) windows.speed_dialog = dialogs::SpeedSettings::make(list.settings);
      break;
    case K::RefreshAddress:
      if (const model::Item* item = subject_row()) {
        if (auto page = item->web_page()) launch::open_page(*page);
        properties(item->id);
      }
      break;
    case K::TorrentSettings:
      if (!windows.torrent_settings)
        windows.torrent_settings = torrentdlg::TorrentSettings::make(list.settings);
      break;
    case K::AddMagnet:
      open_torrent_dialog_with({}, std::nullopt);
      break;
    case K::OpenTorrentFile:
      pick_torrent_file();
      break;
    case K::Find:
      if (!windows.find_bar)
        windows.find_bar =
            find::Find::make(windows.last_find ? std::optional(*windows.last_find) : std::nullopt);
      break;
    case K::FindNext:
      if (windows.last_find) {
        find_next(*windows.last_find);
      } else {
        later_window();
      }
      break;
    case K::Arrange:
      if (auto column = command.column()) {
        list.list_state.sort = std::pair{*column, true};
      } else {
        list.list_state.sort.reset();
      }
      break;
    case K::ClearFilters:
      list.list_state.filters.fill(std::nullopt);
      break;
    case K::SelectAll: {
      const auto shown = shown_ids();
      list.selection.apply(selection::All{}, shown);
      break;
    }
    case K::ShowAll:
      list.view = View{View::All{}};
      break;
    case K::ResetColumns:
      list.list_state.reset_columns();
      break;
    case K::Extract:
      for (const std::uint64_t id : ids) {
        if (const model::Item* row = item(id))
          work.extracts.offer(*row, list.items, list.settings, true);
      }
      break;
    case K::None:
      break;
    default:
      later_window();
      break;
  }
}

}  // namespace skerrydownloadmanager::app

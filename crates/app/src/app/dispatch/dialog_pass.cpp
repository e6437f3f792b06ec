// The dialog pass: every dialog the controller holds, shown once a frame in one fixed order,
// and what each one's result does.
#include "jvr_toolkit/ui.hpp"
#include "skerrydownloadmanager/app/app.hpp"
#include "skerrydownloadmanager/crash/crash.hpp"
#include "skerrydownloadmanager/dialogs/confirm.hpp"
#include "skerrydownloadmanager/dialogs/queue_pick.hpp"
#include "skerrydownloadmanager/extension/page.hpp"
#include "skerrydownloadmanager/extension/state.hpp"
#include "skerrydownloadmanager/grabber/grabber.hpp"
#include "skerrydownloadmanager/helpers/offer.hpp"
#include "skerrydownloadmanager/langpick/picker.hpp"

namespace skerrydownloadmanager::app {

void App::dialogs(tk::Ui& ui) {
  // Row 0: the language window, the first run's offers and the extension window.
  help_dialogs(ui);
  // Row 1: an address already in the list.
  duplicate_row(ui);
  // Row 2: the queue of downloads put off.
  queue_choice_row(ui);
  // Row 3: the link grabber's page reads and checks, and its window.
  grabber_row(ui);
  // Row 4: a site that posted Click'n'Load links.
  cnl_row(ui);
  // Rows 5 and 6: the extraction queue's questions.
  needs_7zip_row(ui);
  archive_password_row(ui);
  // Row 7: a category's name, types and folder.
  category_dialog_row(ui);
  // Row 8: deleting a category.
  delete_category_row(ui);
  // Row 9: a download again from its start.
  redownload_row(ui);
  // Row 10: deleting a queue.
  delete_queue_row(ui);
  // Row 11: Add URL.
  add_url_row(ui);
  // Row 12: deleting downloads, then their files on their way to a trash.
  confirm_delete_row(ui);
  trashing_row(ui);
  // Row 13: the download limit stopped the downloads.
  limit_notice_row(ui);
  // Row 14: the countdown before the computer is turned off.
  turn_off_row(ui);
  // Row 15: File Properties.
  properties_row(ui);
  // Row 16: Verify checksum.
  checksum_row(ui);
  // Row 17: Find.
  find_row(ui);
  // Row 18: the message window.
  notice_row(ui);
  // Row 19: the torrent handler, once a run.
  torrent_handler_row();
  // Row 20: Torrent settings.
  torrent_settings_row(ui);
  // Row 21: the RSS window.
  rss_row(ui);
  // Row 22: Add trackers.
  add_trackers_row(ui);
  // Row 23: a torrent download's file list.
  torrent_files_row(ui);
  // Row 24: the add-torrent window.
  torrent_dialog_row(ui);
  // Row 25: the gallery window.
  gallery_row(ui);
  // Row 26: the video window.
  video_row(ui);
  // Row 27: a batch download from the clipboard.
  batch_clipboard_row(ui);
  // Row 28: the batch window.
  batch_row(ui);
  // Row 29: the options window.
  options_row(ui);
  // Row 30: the Scheduler window.
  scheduler_row(ui);
  // Row 31: the Speed Limiter settings.
  speed_settings_row(ui);
  // Row 32: file information, then the downloads whose jobs had to end first.
  file_info_row(ui);
  // Row 33: the progress windows.
  progress_row(ui);
  // Row 34: download complete.
  complete_row(ui);
  // Row 35: downloads complete, for a group.
  group_done_row(ui);
}

void App::extension_row(tk::Ui& ui) {
  auto& s = list.settings;
  if (!windows.language_picker && !windows.helpers_window && s.language_asked &&
      !windows.extension_checked) {
    windows.extension_checked = true;
    if (extension::worth_asking(s) && !windows.extension_page) windows.extension_page.emplace();
  }
  if (!windows.extension_page) return;
  crash::window("extension");
  const auto shown = windows.extension_page->show(ui);
  if (dialogs::is_open(shown)) return;
  windows.extension_page.reset();
  if (std::holds_alternative<dialogs::Done<dialogs::Nothing>>(shown)) {
    s.extension_never_ask = true;
    links.list_dirty = true;
  }
  ui.request_repaint();
}

void App::queue_choice_row(tk::Ui& ui) {
  if (!windows.queue_choice) return;
  crash::window("queue-pick");
  const auto shown = windows.queue_choice->second.show(ui);
  if (dialogs::is_open(shown)) return;
  auto [ids, pick] = std::move(*std::exchange(windows.queue_choice, std::nullopt));
  if (const auto* done = std::get_if<dialogs::Done<std::pair<std::size_t, bool>>>(&shown)) {
    const auto [index, start_now] = done->value;
    if (index < list.queues.size()) {
      join_queue(index, ids, false);
      if (start_now) start_queue(index);
    }
  }
  ui.request_repaint();
}

void App::grabber_row(tk::Ui& ui) {
  grabber_step();
  if (!windows.grabber) return;
  crash::window("grabber");
  const auto shown = windows.grabber->show(ui);
  if (dialogs::is_open(shown)) return;
  if (const auto* done = std::get_if<dialogs::Done<bool>>(&shown))
    grabber_done(done->value);
  else
    grabber_done(std::nullopt);
  ui.request_repaint();
}

void App::notice_row(tk::Ui& ui) {
  if (!windows.notice) return;
  crash::window("notice");
  const auto shown =
      dialogs::message(windows.notice->title, windows.notice->message.value_or(""), ui);
  if (dialogs::is_open(shown)) return;
  windows.notice.reset();
  ui.request_repaint();
}

}  // namespace skerrydownloadmanager::app

#pragma once
// The open windows and dialogs of the application state.

#include <cstdint>
#include <deque>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "jvr_platform/clipboard.hpp"
#include "skerrydownloadmanager/app/later.hpp"
#include "skerrydownloadmanager/app/pending_windows.hpp"
#include "skerrydownloadmanager/app/request_parts.hpp"
#include "skerrydownloadmanager/app/window_slot.hpp"
#include "skerrydownloadmanager/linkparts/linkparts.hpp"

namespace skerrydownloadmanager::batch {
struct Batch;
}  // namespace skerrydownloadmanager::batch
namespace skerrydownloadmanager::categories {
struct CategoryDialog;
}  // namespace skerrydownloadmanager::categories
namespace skerrydownloadmanager::checksum {
struct ChecksumDialog;
}  // namespace skerrydownloadmanager::checksum
namespace skerrydownloadmanager::dialogs {
struct AddUrl;
struct Complete;
struct ConfirmDelete;
struct DeleteCategory;
struct ExistingFiles;
struct FileInfo;
struct GroupDone;
struct LimitNotice;
struct QueuePick;
struct SpeedSettings;
}  // namespace skerrydownloadmanager::dialogs
namespace skerrydownloadmanager::extension {
class Extension;
}  // namespace skerrydownloadmanager::extension
namespace skerrydownloadmanager::find {
struct Find;
struct Query;
}  // namespace skerrydownloadmanager::find
namespace skerrydownloadmanager::gallerydlg {
class GalleryDialog;
}  // namespace skerrydownloadmanager::gallerydlg
namespace skerrydownloadmanager::grabber {
class Grabber;
}  // namespace skerrydownloadmanager::grabber
namespace skerrydownloadmanager::help {
struct TellFriend;
struct Updates;
}  // namespace skerrydownloadmanager::help
namespace skerrydownloadmanager::helpers {
class Helpers;
}  // namespace skerrydownloadmanager::helpers
namespace skerrydownloadmanager::langpick {
struct Picker;
}  // namespace skerrydownloadmanager::langpick
namespace skerrydownloadmanager::options {
class OptionsDialog;
}  // namespace skerrydownloadmanager::options
namespace skerrydownloadmanager::progress {
struct Progress;
}  // namespace skerrydownloadmanager::progress
namespace skerrydownloadmanager::properties {
struct Properties;
}  // namespace skerrydownloadmanager::properties
namespace skerrydownloadmanager::rssdlg {
class RssWindow;
}  // namespace skerrydownloadmanager::rssdlg
namespace skerrydownloadmanager::scheduler {
struct Scheduler;
}  // namespace skerrydownloadmanager::scheduler
namespace skerrydownloadmanager::torrentdlg {
struct AddTrackers;
struct TorrentDialog;
struct TorrentSettings;
}  // namespace skerrydownloadmanager::torrentdlg
namespace skerrydownloadmanager::torrentfiles {
struct TorrentFiles;
}  // namespace skerrydownloadmanager::torrentfiles
namespace skerrydownloadmanager::videodlg {
class VideoDialog;
}  // namespace skerrydownloadmanager::videodlg
namespace skerrydownloadmanager::videolookup {
class Lookups;
}  // namespace skerrydownloadmanager::videolookup

namespace skerrydownloadmanager::app {

struct Notice {
  std::string title;
  std::optional<std::string> message;
};

// Open windows and dialogs: a window is open exactly while its field holds a record. Each
// record is reached through its own window's header, which only the sources that use it include.
struct Windows {
  Windows();
  ~Windows();

  WindowSlot<dialogs::FileInfo> file_info;
  WindowSlot<dialogs::AddUrl> add_url;
  WindowSlot<help::Updates> updates;
  WindowSlot<langpick::Picker> language_picker;
  WindowSlot<helpers::Helpers> helpers_window;
  WindowSlot<dialogs::ExistingFiles> existing_files;  // shown by name, with sample files
  WindowSlot<extension::Extension> extension_page;
  bool extension_checked = false;  // the first run's offer was considered in this run
  std::vector<progress::Progress> progress_windows;
  std::vector<dialogs::Complete> complete_windows;
  std::vector<dialogs::GroupDone> group_done_windows;
  std::uint64_t next_group_window = 1;
  // A file that would run as a program, opened from the list: the user is asked first.
  std::optional<std::pair<std::filesystem::path, std::string>> run_confirm;
  WindowSlot<dialogs::SpeedSettings> speed_dialog;
  WindowSlot<scheduler::Scheduler> scheduler_window;
  WindowSlot<options::OptionsDialog> options_window;
  std::vector<std::pair<std::uint64_t, std::optional<std::pair<std::filesystem::path, bool>>>>
      stops_to_finish;
  WindowSlot<std::pair<std::vector<std::uint64_t>, dialogs::QueuePick>> queue_choice;
  WindowSlot<grabber::Grabber> grabber;
  linkparts::LinkParts link_parts;
  WindowSlot<categories::CategoryDialog> category_dialog;
  bool category_for_file_info = false;  // the category made next goes to File information
  std::vector<properties::Properties> properties_windows;
  std::vector<checksum::ChecksumDialog> checksum_dialogs;
  WindowSlot<batch::Batch> batch_dialog;
  // The clipboard read that a batch download from the clipboard waits for.
  std::optional<jvr_platform::clipboard::Prefill> batch_prefill;
  bool about_open = false;
  bool shortcuts_open = false;
  WindowSlot<help::TellFriend> tell_friend;
  WindowSlot<videodlg::VideoDialog> video_dialog;
  WindowRecord<videolookup::Lookups> video_lookups;
  WindowSlot<gallerydlg::GalleryDialog> gallery_dialog;
  WindowSlot<torrentdlg::TorrentDialog> torrent_dialog;
  // Sources that wait while the add-torrent window is open, oldest first.
  std::deque<std::pair<std::string, std::optional<RequestParts>>> waiting_torrents;
  bool torrent_dialog_closed = false;  // the next waiting source waits one more frame
  WindowSlot<torrentdlg::TorrentSettings> torrent_settings;
  bool torrent_handler_settled = false;  // the first pass of the run settled the handler
  WindowSlot<torrentdlg::AddTrackers> add_trackers;
  WindowSlot<torrentfiles::TorrentFiles> torrent_files;
  WindowSlot<rssdlg::RssWindow> rss_window;
  WindowSlot<dialogs::ConfirmDelete> confirm_delete;
  // The user put the window of the files going to a trash away: it stays away until they are.
  bool trashing_closed = false;
  WindowSlot<dialogs::DeleteCategory> delete_category;
  std::optional<std::pair<std::uint64_t, std::string>> queue_delete;
  std::optional<std::pair<std::uint64_t, std::string>> redownload;
  WindowSlot<find::Find> find_bar;
  WindowSlot<find::Query> last_find;  // what the last done Find looked for
  std::optional<Notice> notice;
  WindowSlot<dialogs::LimitNotice> limit_notice;
  PendingWindows pending_windows;
  std::optional<std::uint64_t> move_pending;  // the row of the open Move/Rename save dialog
  std::vector<Pick> picks;                    // file dialogs asked for, not answered yet

  // Shows the newest notice that other threads queued (duties.cpp).
  void take_notices();
};

}  // namespace skerrydownloadmanager::app

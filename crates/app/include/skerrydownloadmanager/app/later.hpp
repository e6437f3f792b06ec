#pragma once
// Stand-ins for the parts of the application state whose windows and services are not built
// yet. Each holds nothing (or only what the controller already reads) and is replaced by the
// real record when its window or service arrives; nothing in the program reads a result from
// them.

#include <array>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "jvr_engine/url/url.hpp"
#include "jvr_ipc/command.hpp"
#include "jvr_platform/file_dialog.hpp"
#include "skerrydownloadmanager/model/item.hpp"
#include "skerrydownloadmanager/queue/queue.hpp"

namespace skerrydownloadmanager::app {

// A new address waiting to be shown: the address and the login that came with it.
struct NewUrl {
  jvr_engine::url::Url url;
  std::optional<model::Login> login;
};

// A system file dialog asked for and not answered yet.
struct Pick {
  std::string kind;
  std::string title;
  std::filesystem::path folder;     // empty: the dialog's own start
  std::optional<std::string> name;  // the file name proposed by a save dialog
  std::vector<jvr_platform::DialogFilter> filters;
  bool started = false;  // handed to the picker plug-in
};

namespace later {

// What the menus read of the torrent session until it runs here: the info hashes with a user
// action under way, and those the session reports downloading or finished.
struct TorrentHost {
  std::set<std::string> busy;
  std::set<std::string> live;
};
struct Debrid {};
struct RemoteLookup {};
struct Cnl {};
struct RssStore {};
struct RssEvent {};
struct UpdateFound {};
struct Tray {};
struct GlobalHotkey {};
struct AddUrl {};
struct Updates {};
struct Helpers {};
struct ExistingFiles {};
// A download's progress window: kept open here until the window itself is drawn.
struct Progress {
  std::uint64_t id = 0;
  bool hidden = false;
  bool show_complete = true;  // "Show download complete dialog"
  bool hang_up = false;
  bool exit = false;
  bool turn_off = false;
  int turn_off_kind = 0;  // the menu's position: shut down, sleep, hibernate
  bool force = false;
  std::string rename;  // typed in the window, not yet the row's

  // The choices ticked in the window, as the when-done actions take them.
  queue::WhenDone when_done() const {
    queue::WhenDone request{.hang_up = hang_up, .exit = exit};
    if (turn_off) {
      constexpr queue::TurnOff kKinds[] = {queue::TurnOff::ShutDown, queue::TurnOff::Sleep,
                                           queue::TurnOff::Hibernate};
      request.turn_off = kKinds[turn_off_kind >= 0 && turn_off_kind <= 2 ? turn_off_kind : 0];
      request.force = force;
    }
    return request;
  }
};
// A download-complete window: what it shows of the finished download.
struct Complete {
  std::uint64_t id = 0;
  std::string name;
  std::optional<std::uint64_t> size;
  std::string address;
  std::filesystem::path path;
  bool gone = false;  // the file was dragged to a place not told

  static Complete of(const model::Item& item) {
    return Complete{item.id, item.file_name, item.size, item.url.str(), item.dest, false};
  }
};
// A download of a group that failed: its file name and its last error.
struct FailedOne {
  std::string name;
  std::optional<std::string> error;

  bool operator==(const FailedOne&) const = default;
};
// The window of a settled download group.
struct GroupDone {
  std::vector<std::uint64_t> ids;  // finished first, then failed
  std::vector<FailedOne> failed;
  std::filesystem::path first_path;
  std::filesystem::path folder;
  std::size_t finished_count = 0;
  std::size_t failed_count = 0;
  std::uint64_t total_size = 0;  // of the finished ones
};
struct SpeedSettings {};
struct Scheduler {};
struct OptionsDialog {};
struct Grabber {};
struct LinkParts {};
struct CategoryDialog {};
struct Properties {};
struct ChecksumDialog {};
struct Batch {};
struct VideoDialog {};
struct VideoLookups {};
struct GalleryDialog {};
struct TorrentDialog {};
struct TorrentRemote {};
struct TorrentSettings {};
struct AddTrackers {};
struct TorrentFiles {};
struct RssWindow {};
struct ConfirmDelete {};
struct LimitNotice {};
struct KeptAnswer {};

}  // namespace later
}  // namespace skerrydownloadmanager::app

#pragma once
// Stand-ins for the parts of the application state whose windows and services are not built
// yet. Each holds nothing (or only what the controller already reads) and is replaced by the
// real record when its window or service arrives; nothing in the program reads a result from
// them.

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <utility>

#include "jvr_engine/url/url.hpp"
#include "jvr_ipc/command.hpp"
#include "skerrydownloadmanager/list/filter.hpp"
#include "skerrydownloadmanager/model/item.hpp"
#include "skerrydownloadmanager/store/kept.hpp"

namespace skerrydownloadmanager::app {

// A new address waiting to be shown: the address and the login that came with it.
struct NewUrl {
  jvr_engine::url::Url url;
  std::optional<model::Login> login;
};

namespace later {

// The file information dialog: only what the release reads of it.
struct FileInfo {
  NewUrl address;
  jvr_ipc::Command command;
  std::optional<std::uint64_t> download;  // tied to a download that already exists
};

// The list view's state: the column layout as the list file held it, written back unchanged,
// and what the view queries read of the list until the list view keeps it itself.
struct ListState {
  std::optional<store::KeptJson> layout;
  std::optional<std::size_t> scroll_to;              // a row index among the shown rows
  std::optional<std::pair<std::size_t, bool>> sort;  // column, ascending
  std::array<bool, list::kColumns> visible = [] {
    std::array<bool, list::kColumns> all{};
    all.fill(true);
    return all;
  }();
  std::array<std::optional<list::Filter>, list::kColumns> filters;
};

struct ThemeFile {};
struct Pending {};
struct Duplicate {};
struct Quota {};
struct Extracts {};
struct TorrentHost {};
struct Debrid {};
struct RemoteServer {};
struct RemoteLookup {};
struct Cnl {};
struct RssStore {};
struct RssEvent {};
struct UpdateFound {};
struct Waker {};
struct MaxButton {};
struct Tray {};
struct GlobalHotkey {};
struct Drops {};
struct AddUrl {};
struct Updates {};
struct Helpers {};
struct ExistingFiles {};
struct Extension {};
// A download's progress window: kept open here until the window itself is drawn.
struct Progress {
  std::uint64_t id = 0;
  bool hidden = false;
  bool show_complete = true;  // "Show download complete dialog"
};
struct Complete {};
struct GroupDone {};
struct SpeedSettings {};
struct Scheduler {};
struct OptionsDialog {};
struct QueuePick {};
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
struct Find {};
struct LimitNotice {};
struct KeptAnswer {};

}  // namespace later
}  // namespace skerrydownloadmanager::app

#pragma once
// The file list of one torrent download: each file's path, size and how much of it is done,
// which files are downloaded, and the download's files and folder opened from it.

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "jvr_toolkit/images.hpp"
#include "jvr_toolkit/ui.hpp"
#include "jvr_torrent/meta.hpp"
#include "skerrydownloadmanager/dialogs/outcome.hpp"
#include "skerrydownloadmanager/dialogs/window.hpp"
#include "skerrydownloadmanager/model/item.hpp"

namespace skerrydownloadmanager::torrents {
class Host;
}

namespace skerrydownloadmanager::torrentfiles {

struct Row {
  std::size_t index = 0;  // in the torrent's whole list, padding files counted
  jvr_torrent::FileEntry file;
  bool chosen = true;
  std::uint64_t done = 0;
};

// What the user chose: the indexes, whether every listed file is, and their total size.
struct Choice {
  std::vector<std::uint64_t> chosen;
  bool all = false;
  std::uint64_t size = 0;
};

struct TorrentFiles {
  std::vector<Row> rows;
  std::filesystem::path folder;
  std::string summary;
  std::optional<Choice> pending;
  std::uint64_t id = 0;
  bool complete = false;
  std::shared_ptr<tk::Images> icons;
  std::optional<std::chrono::steady_clock::time_point> disk_read_at;
  // The window it was opened from, which gets the focus back; empty for the main window.
  std::string owner;

  // None for a row without a torrent, or one whose files neither the session nor the kept
  // .torrent can tell.
  static std::optional<TorrentFiles> make(const model::Item& item, const torrents::Host& host);
  // The Done column follows the download while the window stays open: the session's numbers
  // each frame while it holds the torrent, else the files on disk, read at most once a second.
  // True when a figure changed.
  bool follow(const model::Item& item, const torrents::Host& host,
              std::chrono::steady_clock::time_point now);
  // The window name: "torrent-files-" and the id.
  std::string name() const;
  dialogs::Outcome<dialogs::Nothing> show(tk::Ui& main);
  std::optional<Choice> take_selection() { return std::exchange(pending, std::nullopt); }
};

}  // namespace skerrydownloadmanager::torrentfiles

#pragma once
// What adding one torrent decided: the add-torrent window's choice, or an RSS rule's.

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <vector>

#include "jvr_torrent/meta.hpp"
#include "skerrydownloadmanager/categories/category.hpp"

namespace skerrydownloadmanager::torrentdlg {

struct TorrentAdd {
  // Where the download waits when it is not started now; none: the first queue.
  std::optional<std::size_t> queue;
  jvr_torrent::Meta meta;
  std::filesystem::path folder;                     // the save folder
  std::optional<std::vector<std::uint64_t>> files;  // the chosen indexes; none: every file
  model::Category category;
  bool now = false;
  bool from_magnet = false;
  bool in_order = false;
  bool quiet = false;  // no progress window
};

}  // namespace skerrydownloadmanager::torrentdlg

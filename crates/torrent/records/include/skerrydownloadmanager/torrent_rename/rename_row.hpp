#pragma once
// The checks of the add-torrent window's rename row while the user types: a new name for the
// single file of a torrent (stem and extension) or for the folder of a multi-file one (whole).

#include <cstddef>
#include <optional>
#include <string>

#include "jvr_torrent/torrent_error.hpp"

namespace skerrydownloadmanager::torrent_rename {

struct TorrentRenamePlugin {
  // Position of the single file in the torrent's file list.
  std::optional<std::size_t> index;
  std::string stem;
  std::string ext;
  // Used in place of a blank name field.
  std::string own_stem;
  std::string own_ext;
  // The file's folder inside the torrent, relative.
  std::optional<std::string> parent;
  // The name replaces the torrent's name as a whole, and there is no extension field.
  bool whole = false;

  std::optional<jvr_torrent::TorrentError> stem_unsafe() const;
  std::optional<jvr_torrent::TorrentError> ext_unsafe() const;
  // The new name: the stem (or the torrent's own), then "." and the extension when there is one.
  std::string raw_candidate() const;
  // The first problem of the fields, of the whole candidate, or of the candidate in its folder.
  std::optional<jvr_torrent::TorrentError> candidate_unsafe() const;
};

}  // namespace skerrydownloadmanager::torrent_rename

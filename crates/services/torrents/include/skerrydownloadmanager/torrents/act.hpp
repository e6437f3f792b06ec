#pragma once
// A user's action on one torrent and how it ended, as the host and the controller share them.

#include <cstddef>
#include <expected>
#include <functional>
#include <set>
#include <string>
#include <variant>
#include <vector>

namespace skerrydownloadmanager::torrents {

// The hashes the download list still wants in the session.
using Keep = std::set<std::string, std::less<>>;

struct Act {
  struct Recheck {};
  struct Reannounce {};
  struct AddTrackers {
    std::vector<std::string> trackers;
  };
  struct Files {
    std::vector<int> chosen;
    bool paused = false;
  };
  std::variant<Recheck, Reannounce, AddTrackers, Files> what;
};

struct Done {
  struct Rechecked {};
  struct Reannounced {};
  struct TrackersAdded {
    std::size_t count = 0;
  };
  struct FilesChosen {};
  std::variant<Rechecked, Reannounced, TrackersAdded, FilesChosen> what;
};

struct Outcome {
  std::string id;
  std::expected<Done, std::string> result;
  Act act;
};

}  // namespace skerrydownloadmanager::torrents

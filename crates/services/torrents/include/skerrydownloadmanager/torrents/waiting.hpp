#pragma once
// The magnet links a caller was told to wait for: one small record each in the torrents folder
// until its look-up has an outcome, so that neither a stop nor a kill of the program drops
// one. The next start takes them up again.

#include <expected>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace skerrydownloadmanager::torrents {

struct Waiting {
  // The info hash in lower case: the record's name.
  std::string hash;
  // The link as it was asked for, its own peers and trackers with it.
  std::string magnet;
  // Who asked, as the log names it.
  std::string source;
  // The category's key and the queue's name the add chose; none for the defaults.
  std::optional<std::string> category;
  std::optional<std::string> queue;
  bool later = false;
  bool operator==(const Waiting&) const = default;
};

// `<data>/torrents/waiting`; none without a data folder.
std::optional<std::filesystem::path> waiting_dir();
// Writes `<hash>.json` there in one step; the sentence when it cannot.
std::expected<void, std::string> keep_waiting(const Waiting& waiting);
// Forgets the record of the hash; nothing when there is none.
void drop_waiting(std::string_view hash);
// Every record that reads, by name; one that does not is told and left where it is.
std::vector<Waiting> kept_waiting();

}  // namespace skerrydownloadmanager::torrents

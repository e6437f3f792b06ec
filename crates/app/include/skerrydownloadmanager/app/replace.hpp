#pragma once
// The files a replaced download leaves that go with it.

#include <cstdint>
#include <filesystem>
#include <span>
#include <string>
#include <unordered_map>
#include <vector>

#include "skerrydownloadmanager/model/item.hpp"

namespace skerrydownloadmanager::app {

// The row's resume state and part file, and its finished file when the row is complete and
// is not overwritten (an overwritten file goes only when the new download succeeds), minus
// every file another row names as its target, resume state or part file (letter case aside).
std::vector<std::filesystem::path> replaced_files(std::span<const model::Item> rows,
                                                  std::uint64_t id, bool overwrite);

// What a video row's helper job left beside its target: yt-dlp's working and subtitle files of
// its stem (with the finished side files too when `replacing`) and the row's own recorded parts
// there, each once, minus files whose names another row of that folder claims. Names and folders
// compare as the file system does, exactly: Clip.mp4 and clip.mp4 are two rows' files.
std::vector<std::filesystem::path> video_leftovers(std::span<const model::Item> rows,
                                                   std::uint64_t id, bool replacing);

// The names the rows of a list claim, gathered in one pass over it: a removal of thousands of
// video rows asks it for each of them rather than walking the list again for each.
class VideoClaims {
 public:
  explicit VideoClaims(std::span<const model::Item> rows);
  // Whether a row other than `id` claims the file: names it as its target, or lies in its
  // folder with a file name or stem that, followed by ".", begins the file's name.
  bool claimed(const std::filesystem::path& file, std::uint64_t id) const;

 private:
  struct Claimants {
    std::uint64_t first = 0;
    bool more = false;  // a second row claims it too
  };
  static void add(std::unordered_map<std::string, Claimants>& to, std::string key,
                  std::uint64_t id);
  static bool other_than(const std::unordered_map<std::string, Claimants>& in,
                         const std::string& key, std::uint64_t id);
  std::unordered_map<std::string, Claimants> prefixes_;  // folder, NUL, name or stem and "."
  std::unordered_map<std::string, Claimants> targets_;   // the whole target path
};

// The same for the row `id` with this target and these recorded parts, asking `claims`.
std::vector<std::filesystem::path> video_leftovers(const VideoClaims& claims, std::uint64_t id,
                                                   const std::filesystem::path& dest,
                                                   std::span<const std::filesystem::path> parts,
                                                   bool replacing);

}  // namespace skerrydownloadmanager::app

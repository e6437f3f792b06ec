#pragma once
// The files a replaced download leaves that go with it.

#include <cstdint>
#include <filesystem>
#include <span>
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

}  // namespace skerrydownloadmanager::app

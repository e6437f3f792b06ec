#pragma once
// Which files in a folder belong to a video job, and the search for the saved file by name.

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "jvr_tools/cookies.hpp"

namespace jvr_tools::video {

bool media_ext(std::string_view ext);
std::optional<std::filesystem::path> saved_by_name(const proc::Args& download_args);
std::vector<std::filesystem::path> own_files(const std::filesystem::path& folder,
                                             std::string_view stem, bool with_finals);
std::vector<std::filesystem::path> side_files(const std::filesystem::path& video);
bool yt_dlp_leftover(const std::vector<std::string>& parts);
// Whether a run of the video saved as `name` in `folder` was cut off, by any trace a run leaves
// until it ends: a stream's state, part file or piece folder, yt-dlp's own parts and separate
// streams, or the file itself still the transport stream its pieces were joined into. With the
// file there, only the traces of the file itself count, so a finished video is never taken.
bool cut_off(const std::filesystem::path& folder, std::string_view name);

}  // namespace jvr_tools::video

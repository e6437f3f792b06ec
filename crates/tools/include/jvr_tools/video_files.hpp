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

}  // namespace jvr_tools::video

#pragma once
// Folders as the user reads and types them: inside the profile folder a path is written
// relative to it, and a relative text lies there.

#include <filesystem>
#include <string>
#include <string_view>

namespace skerrydownloadmanager::model {

// Relative to the profile folder when the path lies inside it, else whole; never with "~".
std::string display_path(const std::filesystem::path& path);
// The text trimmed; a relative text lies in the profile folder.
std::filesystem::path resolve_path(std::string_view text);

}  // namespace skerrydownloadmanager::model

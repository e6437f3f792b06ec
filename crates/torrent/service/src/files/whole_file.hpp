#pragma once
// Small files of the torrents folder, read and written whole.

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace jvr_torrent::files {

// None when the file cannot be opened or read.
std::optional<std::string> whole_file(const std::filesystem::path& path);
// Replaces the file's content in place; false when any step failed.
bool write_whole(const std::filesystem::path& path, std::string_view bytes);

}  // namespace jvr_torrent::files

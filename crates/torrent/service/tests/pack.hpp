#pragma once
// .torrent files for the checks: folders packed by mktorrent, and files a small bencoder in
// python3 writes exactly as told.

#include <cstdint>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

namespace torrent_test {

using Bytes = std::vector<std::uint8_t>;

Bytes read_bytes(const std::filesystem::path& path);
std::string read_string(const std::filesystem::path& path);
// The names of the folder's entries, sorted.
std::vector<std::string> names_in(const std::filesystem::path& folder);
void write_text(const std::filesystem::path& path, std::string_view text);

// Makes the files (path below `root` to content) and packs `root` with mktorrent.
Bytes pack_folder(const std::filesystem::path& root,
                  const std::map<std::string, std::string>& files,
                  const std::string& tracker = "http://tracker.example/announce");

// Runs the python3 source with `args`; its standard output.
std::string run_python(const std::filesystem::path& dir, const std::string& source,
                       const std::vector<std::string>& args);

}  // namespace torrent_test

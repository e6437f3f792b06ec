#pragma once
// yt-dlp's --flat-playlist lines, one JSON entry per line, read into a listing's entries.

#include <cstdint>
#include <string_view>

#include "jvr_tools/playlist.hpp"

namespace jvr_tools::playlist {

// Reads the descriptor to its end, or until the listing stops or holds kMaxEntries; an entry
// without a position counts from `position`. A line of 256 KiB or more is dropped whole.
void read_lines(int fd, Parts& parts, std::string_view page, std::uint64_t position);

}  // namespace jvr_tools::playlist

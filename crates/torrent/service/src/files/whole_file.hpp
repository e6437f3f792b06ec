#pragma once
// Small files of the torrents folder, read and written whole. The session makes every one of
// them itself: what stands in the place of one (a link, a FIFO, a folder, a file far larger
// than its kind) is refused and told, never followed, waited on or read without end.

#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "jvr_torrent/source.hpp"
#include "kiln_os/regular_file.hpp"

namespace jvr_torrent::files {

// "session.json" holds, for each torrent, its hash, folder, trackers and at most 100 peers:
// some 2.5 KiB, 6.5 KiB with 100 IPv6 peers and 20 trackers, so 10,000 torrents fit.
inline constexpr std::size_t kSessionBound = kiln_os::bound::kStore;
// A kept ".torrent", and its ".bitv" resume record (a byte a piece, a v2 torrent's hash layers).
inline constexpr std::size_t kTorrentBound = kMaxKeptTorrent;

// None when the file is missing, is no regular file of at most `limit` bytes, or cannot be read;
// all but a missing file are told (kiln_os::take_refusals).
std::optional<std::string> whole_file(const std::filesystem::path& path, std::size_t limit);
// Replaces the file's content in place; false when any step failed. A link in its place goes
// aside first (told), so that the file is made anew rather than written through the link or
// nowhere; a FIFO, a folder or a device there is refused (told).
bool write_whole(const std::filesystem::path& path, std::string_view bytes);

}  // namespace jvr_torrent::files

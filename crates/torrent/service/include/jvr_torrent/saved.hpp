#pragma once
// The saved session, made to obey the rules of a torrent added now before libtorrent resumes
// it: torrents with unsafe names go with their files, refused trackers go.

#include <filesystem>

namespace jvr_torrent {

// Reads "session.json" of the folder, fixes it and the saved .torrent files; reports nothing.
void prepare_saved(const std::filesystem::path& folder, bool no_udp);

}  // namespace jvr_torrent

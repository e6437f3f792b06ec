#pragma once
// The saved session of a running service: "session.json", "{hash}.torrent" and "{hash}.bitv"
// in the session folder, written on pause, every few minutes and at stop, read at start.

#include <span>
#include <string>

#include "session/impl.hpp"

namespace jvr_torrent::resume {

// Adds the torrents of the saved session; one that does not read is left out.
void restore(Torrents::Impl& impl);
// Asks for every changed torrent's record and waits for the answers, ten seconds at most.
void save_and_wait(Torrents::Impl& impl);
// The .torrent bytes kept beside the record, so the next start needs no peer for them.
void keep_torrent(const std::filesystem::path& session_dir, const std::string& id,
                  std::span<const std::uint8_t> bytes);
// The torrent's resume record as add parameters; empty ones when there is none or it does not
// read. Its trackers and its paused and managed flags are left to the caller.
lt::add_torrent_params read_record(const std::filesystem::path& session_dir, const std::string& id);
std::filesystem::path record_path(const std::filesystem::path& session_dir, const std::string& id);

}  // namespace jvr_torrent::resume

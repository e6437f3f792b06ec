#pragma once
// libtorrent's reading of .torrent bytes, for this library's sources only.

#include <cstdint>
#include <expected>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include <libtorrent/info_hash.hpp>
#include <libtorrent/torrent_info.hpp>

#include "jvr_torrent/meta.hpp"
#include "jvr_torrent/torrent_error.hpp"

namespace jvr_torrent {

// 40 lower-case hexadecimal digits: the v1 hash, or a v2-only torrent's hash cut to 20 bytes,
// so that every id has one length.
std::string id_of(const lt::info_hash_t& hashes);

// Parsed and validated; NotATorrent or Engine otherwise.
std::expected<std::shared_ptr<const lt::torrent_info>, TorrentError> parse_torrent(
    std::span<const std::uint8_t> bytes);

// The files as libtorrent forms their paths, below the torrent's folder.
std::vector<FileEntry> entries_of(const lt::torrent_info& info);

}  // namespace jvr_torrent

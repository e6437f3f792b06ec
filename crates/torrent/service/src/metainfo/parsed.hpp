#pragma once
// libtorrent's reading of .torrent bytes, for this library's sources only.

#include <cstdint>
#include <expected>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include <libtorrent/add_torrent_params.hpp>
#include <libtorrent/error_code.hpp>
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

// libtorrent's reading of a magnet link, whose scheme may come in any letter case.
lt::add_torrent_params parse_magnet(std::string_view link, lt::error_code& error);

// The files as libtorrent forms their paths, below the torrent's folder.
std::vector<FileEntry> entries_of(const lt::torrent_info& info);

}  // namespace jvr_torrent

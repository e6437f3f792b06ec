#pragma once
// Reading .torrent bytes: their check against the name rule, their file list and the magnet
// link the program writes for them. libtorrent parses and validates; the names are judged as
// the torrent writes them, before libtorrent cleans them.

#include <cstdint>
#include <expected>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "jvr_torrent/meta.hpp"
#include "jvr_torrent/torrent_error.hpp"

namespace jvr_torrent {

namespace rename_plugin {
class RenameMap;
}

// NotATorrent when the bytes do not parse, Engine with libtorrent's text when they do not
// validate, UnsafeName for the first file the name rule refuses.
std::expected<void, TorrentError> check_bytes(std::span<const std::uint8_t> bytes);

// Every file with its path below the torrent's folder, padding files included, and the
// remembered rename of a single file applied.
std::expected<std::vector<FileEntry>, TorrentError> files_from_bytes(
    std::span<const std::uint8_t> bytes, const rename_plugin::RenameMap& renames);

// "magnet:?xt=urn:btih:<hash>", the name as "dn" and every listed tracker as "tr"; none when
// the bytes are not a valid torrent.
std::optional<std::string> magnet_link(std::span<const std::uint8_t> bytes);

// The info hash of valid .torrent bytes as the torrent's id.
std::optional<std::string> hash_of(std::span<const std::uint8_t> bytes);

// The metadata of .torrent bytes as they are, without a session: check_bytes's errors.
std::expected<Meta, TorrentError> meta_of(std::span<const std::uint8_t> bytes);

// The id of the torrent a magnet link names, in hash_of's form; NotATorrent when libtorrent
// does not read the link as a magnet (no info hash of 40 hex or 32 base32 digits).
std::expected<std::string, TorrentError> magnet_id(std::string_view link);

}  // namespace jvr_torrent

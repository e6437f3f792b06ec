#pragma once
// The torrents folder of the data folder and what the program keeps there of each torrent.

#include <cstdint>
#include <expected>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "jvr_engine/net/route.hpp"
#include "jvr_engine/url/url.hpp"
#include "jvr_torrent/config.hpp"
#include "jvr_torrent/meta.hpp"

namespace skerrydownloadmanager::torrents {

// `<data>/torrents`; none without a data folder. Creates nothing.
std::optional<std::filesystem::path> state_dir();
// `<data>/torrents/files/<hash>.torrent`; none without a data folder, or for a hash that
// names no file (anything but 40 lower-case hexadecimal digits).
std::optional<std::filesystem::path> torrent_file(std::string_view hash);
// Writes the bytes beside the file as "<hash>.torrent.tmp", then renames them over it.
std::expected<void, std::string> save_torrent(std::string_view hash,
                                              std::span<const std::uint8_t> bytes);

// The address a torrent's row keeps: its hash and name, the trackers its .torrent names and the
// magnet link's own peers, so that they come with the row wherever it goes.
std::string row_address(const jvr_torrent::Meta& meta);

// The magnet link of the kept .torrent; none without one.
std::optional<std::string> magnet_of(std::string_view hash);
// An http or https address that names a .torrent: by its path, the name given for it, or its
// content type. The query plays no part.
bool is_torrent_url(const jvr_engine::url::Url& address, std::optional<std::string_view> name,
                    std::optional<std::string_view> content_type);
// Where a torrent added with these choices ends up: its one chosen file when it has only one,
// else its folder.
std::filesystem::path dest_for(const jvr_torrent::Meta& meta, const std::filesystem::path& save,
                               const std::optional<std::vector<std::uint64_t>>& chosen);

// The session's binding for the program's adapter route: none for any adapter, else its IPv4
// address, or its IPv6 one; the sentence when the adapter is not there.
std::expected<std::optional<jvr_torrent::Bind>, std::string> route_bind(
    const jvr_engine::net::Route& route);

}  // namespace skerrydownloadmanager::torrents

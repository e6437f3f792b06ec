#pragma once
// Small files over HTTP through the transfer engine, into the torrents folder and back out as
// bytes: a .torrent for the add-torrent window, a feed for the RSS reader. Include only where
// asynchronous code is written.

#include <asio/awaitable.hpp>
#include <cstdint>
#include <expected>
#include <string>
#include <variant>
#include <vector>

#include "jvr_engine/download/options.hpp"
#include "jvr_engine/http/headers.hpp"
#include "jvr_engine/url/url.hpp"

namespace skerrydownloadmanager::torrents {

inline constexpr std::uint64_t kTorrentCap = 10u * 1024 * 1024;

struct TooLarge {
  bool operator==(const TooLarge&) const = default;
};
// The bytes, more than the cap, or the sentence of the failure.
using Fetched = std::variant<std::vector<std::uint8_t>, TooLarge, std::string>;

// Stops as soon as the announced size or the bytes received pass the cap; leaves no file.
asio::awaitable<Fetched> fetch_small(jvr_engine::download::Options options,
                                     jvr_engine::http::Headers headers, jvr_engine::url::Url url,
                                     std::uint64_t cap);
// A .torrent of at most 10 MiB; a larger answer is "not a .torrent".
asio::awaitable<std::expected<std::vector<std::uint8_t>, std::string>> fetch_torrent(
    jvr_engine::download::Options options, jvr_engine::http::Headers headers,
    jvr_engine::url::Url url);

}  // namespace skerrydownloadmanager::torrents

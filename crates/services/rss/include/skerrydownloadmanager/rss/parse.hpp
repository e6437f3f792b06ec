#pragma once
// Reading RSS 2.0, RDF (RSS 1.0) and Atom documents into entries. Documents with a type
// declaration, above the size cap or above the node cap are refused.

#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>

#include "skerrydownloadmanager/rss/store.hpp"

namespace skerrydownloadmanager::rss {

inline constexpr std::uint64_t kFeedCap = 5u * 1024 * 1024;
inline constexpr std::size_t kNodeCap = 200'000;

std::expected<Parsed, std::string> parse(std::string_view text);
// A magnet link, or an http(s) address whose path ends in ".torrent".
bool is_torrent_link(std::string_view address);
// Appends the entry as an article, unless it has nothing to know it by.
void push(Parsed& into, std::string_view id, std::string_view title, std::string_view torrent,
          std::string_view page, std::string_view date, std::optional<std::uint64_t> size);

}  // namespace skerrydownloadmanager::rss

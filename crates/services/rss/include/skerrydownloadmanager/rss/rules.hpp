#pragma once
// How a rule reads a title: word patterns with "|" groups and wildcards, the episode number a
// title names, and the episode filter.

#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace skerrydownloadmanager::rss {

// An episode filter item: open (every episode from `first` of `season` on, and every later
// season) or closed (`first` to `last` of `season`).
struct Range {
  std::uint32_t season = 0;
  std::uint32_t first = 0;
  std::optional<std::uint32_t> last;
  bool operator==(const Range&) const = default;
};

struct Episode {
  std::uint32_t season = 0;
  std::uint32_t number = 0;
  bool operator==(const Episode&) const = default;
};

// The leftmost episode mark of the title (S01E02, 1x02), or none.
std::optional<Episode> episode(std::string_view title);
// "S1E2".
std::string episode_key(std::uint32_t season, std::uint32_t number);
std::expected<std::vector<Range>, std::string> parse_episodes(std::string_view text);
bool episodes_ok(std::string_view text);

// Full Unicode lower-casing.
std::string lower(std::string_view text);
// Whether some "|" group of the pattern has all its words in the lower-cased title.
bool any_group(std::string_view pattern, std::string_view lowered_title);
// Whether the word occurs in the lower-cased title, as a substring or as a wildcard word.
bool contains_wild(std::string_view lowered_title, std::string_view word);
// Whether the wildcard word matches a beginning of the characters.
bool wild_prefix(std::u32string_view text, std::u32string_view word);

// The characters the wildcard matcher has compared in this thread, where the build counts
// them; always 0 elsewhere.
std::uint64_t wild_steps();

}  // namespace skerrydownloadmanager::rss

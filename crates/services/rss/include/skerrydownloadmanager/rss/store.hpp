#pragma once
// The feed feature's records: the watched feeds with their recent entries, the download rules,
// the check interval, the id counter and the notes of what the rules did. Owned by the
// controller and touched on its thread only.

#include <cstdint>
#include <expected>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace skerrydownloadmanager::rss {

inline constexpr std::size_t kArticles = 200;
inline constexpr std::size_t kSeen = 1000;
inline constexpr std::size_t kNotes = 50;
inline constexpr std::uint32_t kMinMinutes = 5;

struct Article {
  std::string id;
  std::string title;
  std::string torrent;
  std::string page;
  std::string date;
  std::optional<std::uint64_t> size;
  bool operator==(const Article&) const = default;
};

// A fetched document: the feed's own title and its entries in document order.
struct Parsed {
  std::string title;
  std::vector<Article> articles;
  bool operator==(const Parsed&) const = default;
};

struct Feed {
  std::uint64_t id = 0;
  std::string url;
  std::string title;
  std::vector<Article> articles;
  // The ids met so far, the latest fetch's first, each once; at most kSeen.
  std::vector<std::string> seen;
  std::optional<std::int64_t> fetched;
  std::optional<std::string> error;

  // The title when it has one, else the address.
  std::string name() const;
  // Merges a good fetch in; the entries the rules have not met, none on the first fetch.
  std::vector<Article> take(Parsed parsed, std::int64_t now);
  bool operator==(const Feed&) const = default;
};

struct Rule {
  std::uint64_t id = 0;
  std::string name;
  bool enabled = true;
  std::string must;
  std::string must_not;
  bool regex = false;
  std::string episodes;
  std::vector<std::uint64_t> feeds;
  std::string folder;
  bool later = false;
  std::vector<std::string> done;
  bool feeds_gone = false;

  static Rule make(std::uint64_t id, std::string name);

  // Whether the rule downloads the title; the text of a bad pattern or filter.
  std::expected<bool, std::string> takes(std::string_view title) const;
  std::expected<bool, std::string> words_match(std::string_view title) const;
  // Records the title's episode as taken.
  void took(std::string_view title);
  bool watches(std::uint64_t feed) const;
  bool operator==(const Rule&) const = default;
};

// A rule made ready to read many titles: its patterns are compiled and its episode filter read
// once, where `Rule::takes` does both for each title. The episodes the rule has taken are read
// from the rule at each title, so it must outlive the reader.
class RuleReader {
 public:
  explicit RuleReader(const Rule& rule);
  ~RuleReader();
  RuleReader(RuleReader&&) noexcept;
  RuleReader& operator=(RuleReader&&) = delete;

  std::expected<bool, std::string> takes(std::string_view title) const;
  std::expected<bool, std::string> words_match(std::string_view title) const;

 private:
  struct Compiled;
  const Rule& rule_;
  std::unique_ptr<const Compiled> compiled_;
};

// One rule's pick of a fetched entry.
struct Pick {
  std::uint64_t rule = 0;
  Article article;
};

struct Store {
  std::vector<Feed> feeds;
  std::vector<Rule> rules;
  std::uint32_t minutes = 30;
  std::uint64_t next_id = 1;
  std::vector<std::pair<std::int64_t, std::string>> log;

  // "rss.json" in the data folder; none without one.
  static std::optional<std::filesystem::path> path();

  Feed* feed(std::uint64_t id);
  const Feed* feed(std::uint64_t id) const;
  Rule* rule(std::uint64_t id);

  std::uint64_t new_id();
  // The id of the feed for the typed address, added when it is new; the text why not.
  std::expected<std::uint64_t, std::string> add_feed(std::string_view text);
  // Removes the feed at the index; a rule left watching nothing is switched off.
  void remove_feed(std::size_t index);
  void note(std::int64_t now, std::string text);

  // The feeds to fetch now, in store order.
  std::vector<std::uint64_t> due(std::int64_t now) const;
  // Applies a good fetch; the entries the rules took, in entry order.
  std::vector<Pick> fetched(std::uint64_t feed, Parsed parsed, std::int64_t now);
  void failed(std::uint64_t feed, std::string error, std::int64_t now);
  // Every stored entry the rule takes now, with its feed's shown name.
  std::vector<std::pair<std::string, Article>> preview(const Rule& rule) const;
  bool operator==(const Store&) const = default;
};

}  // namespace skerrydownloadmanager::rss

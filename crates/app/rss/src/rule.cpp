// A rule's decision on a title: its words or regular expressions, then its episode filter and
// the episodes it has taken.
#include <re2/re2.h>

#include <algorithm>

#include "kiln_text/space.hpp"
#include "skerrydownloadmanager/rss/rules.hpp"
#include "skerrydownloadmanager/rss/store.hpp"

namespace skerrydownloadmanager::rss {
namespace {

// A field holding only blanks counts as not set, for the words and the episode filter alike.
bool blank(std::string_view text) {
  return kiln_text::trim_unicode(text).empty();
}

// Linear-time matching: what RE2 cannot run that way (back-references, lookarounds) does not
// compile.
std::expected<bool, std::string> search(std::string_view pattern, std::string_view title) {
  RE2::Options options;
  options.set_case_sensitive(false);
  // A bad pattern goes back to the caller as an error, so RE2 need not log it too.
  options.set_log_errors(false);
  const std::string_view trimmed = kiln_text::trim_unicode(pattern);
  const RE2 re(re2::StringPiece(trimmed.data(), trimmed.size()), options);
  if (!re.ok()) return std::unexpected(re.error());
  return RE2::PartialMatch(re2::StringPiece(title.data(), title.size()), re);
}

// Without a last episode the range runs on into later seasons: from season 2, episode 5, it holds
// 2x07 and 3x01 but not 2x04. With one it stays inside its season.
bool in_range(const Range& range, const Episode& e) {
  if (range.last)
    return e.season == range.season && e.number >= range.first && e.number <= *range.last;
  return (e.season == range.season && e.number >= range.first) || e.season > range.season;
}

}  // namespace

Rule Rule::make(std::uint64_t id, std::string name) {
  Rule rule;
  rule.id = id;
  rule.name = std::move(name);
  return rule;
}

// An error means that a pattern did not compile. With neither field set, every title matches.
std::expected<bool, std::string> Rule::words_match(std::string_view title) const {
  const bool want = !blank(must);
  const bool refuse = !blank(must_not);
  if (regex) {
    if (want) {
      const auto found = search(must, title);
      // Passes on the error or the plain "no" as it is; `must_not` is compiled only for titles
      // that get past `must`.
      if (!found || !*found) return found;
    }
    if (refuse) {
      const auto found = search(must_not, title);
      if (!found) return found;
      return !*found;
    }
    return true;
  }
  // The word groups are looked up in a lowered title, as the expressions above ignore case.
  const std::string lowered = lower(title);
  if (want && !any_group(must, lowered)) return false;
  return !(refuse && any_group(must_not, lowered));
}

// The checks run from words to taken episodes to the filter, so an episode already taken is
// refused even when no filter is set.
std::expected<bool, std::string> Rule::takes(std::string_view title) const {
  const auto words = words_match(title);
  if (!words || !*words) return words;
  const auto found = episode(title);
  if (found && std::ranges::find(done, episode_key(found->season, found->number)) != done.end()) {
    return false;
  }
  if (blank(episodes)) return true;
  const auto ranges = parse_episodes(episodes);
  if (!ranges) return std::unexpected(ranges.error());
  // A filter needs an episode to compare; a title without one passes only when the filter is
  // blank.
  if (!found) return false;
  return std::ranges::any_of(*ranges, [&](const Range& r) { return in_range(r, *found); });
}

// Records the title's episode so that `takes` refuses it from then on. A title without an episode
// leaves no record.
void Rule::took(std::string_view title) {
  const auto found = episode(title);
  if (!found) return;
  std::string key = episode_key(found->season, found->number);
  if (std::ranges::find(done, key) == done.end()) done.push_back(std::move(key));
}

// An empty feed list stands for every feed.
bool Rule::watches(std::uint64_t feed) const {
  return feeds.empty() || std::ranges::find(feeds, feed) != feeds.end();
}

}  // namespace skerrydownloadmanager::rss

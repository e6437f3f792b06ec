// A rule's decision on a title: its words or regular expressions, then its episode filter and
// the episodes it has taken.
#include <re2/re2.h>

#include <algorithm>
#include <memory>
#include <optional>

#include "kiln_text/space.hpp"
#include "skerrydownloadmanager/rss/rules.hpp"
#include "skerrydownloadmanager/rss/store.hpp"

namespace skerrydownloadmanager::rss {
namespace {

// Decides on a title in a fixed order: words or patterns, then the episodes already taken, then
// the episode filter, and the first refusal ends it. RuleReader prepares patterns and filter in
// its constructor, and Rule's own methods build a reader for just one title. A bad pattern or
// filter is kept as an error and comes out when a title reaches that step. Rule::took records the
// keys that takes looks up.
bool blank(std::string_view text) {
  return kiln_text::trim_unicode(text).empty();
}

// Linear-time matching: what RE2 cannot run that way (back-references, lookarounds) does not
// compile. None for a blank pattern, which every title passes.
std::optional<std::expected<std::unique_ptr<const RE2>, std::string>> compile(
    std::string_view pattern) {
  if (blank(pattern)) return std::nullopt;
  RE2::Options options;
  options.set_case_sensitive(false);
  // The error text is returned to the caller, so RE2 need not log it.
  options.set_log_errors(false);
  const std::string_view trimmed = kiln_text::trim_unicode(pattern);
  auto re = std::make_unique<const RE2>(re2::StringPiece(trimmed.data(), trimmed.size()), options);
  if (!re->ok()) return std::unexpected(re->error());
  return re;
}

std::expected<bool, std::string> search(
    const std::expected<std::unique_ptr<const RE2>, std::string>& re, std::string_view title) {
  if (!re) return std::unexpected(re.error());
  // PartialMatch accepts a match anywhere in the title; a pattern has to anchor itself to cover
  // all of it.
  return RE2::PartialMatch(re2::StringPiece(title.data(), title.size()), **re);
}

bool in_range(const Range& range, const Episode& e) {
  if (range.last)
    return e.season == range.season && e.number >= range.first && e.number <= *range.last;
  // The open range {2, 5, none} takes S2E5 and S3E1 but not S2E4.
  return (e.season == range.season && e.number >= range.first) || e.season > range.season;
}

}  // namespace

Rule Rule::make(std::uint64_t id, std::string name) {
  Rule rule;
  rule.id = id;
  rule.name = std::move(name);
  return rule;
}

// An empty optional means the rule sets no such condition; an error inside it means the text could
// not be read.
struct RuleReader::Compiled {
  std::optional<std::expected<std::unique_ptr<const RE2>, std::string>> must;
  std::optional<std::expected<std::unique_ptr<const RE2>, std::string>> must_not;
  std::optional<std::expected<std::vector<Range>, std::string>> episodes;
};

RuleReader::RuleReader(const Rule& rule) : rule_(rule) {
  auto c = std::make_unique<Compiled>();
  if (rule.regex) {
    c->must = compile(rule.must);
    c->must_not = compile(rule.must_not);
  }
  // A blank filter must stay unset: parsed, it would be an empty list, which takes no title.
  if (!blank(rule.episodes)) c->episodes = parse_episodes(rule.episodes);
  compiled_ = std::move(c);
}

RuleReader::~RuleReader() = default;
RuleReader::RuleReader(RuleReader&&) noexcept = default;

std::expected<bool, std::string> RuleReader::words_match(std::string_view title) const {
  if (rule_.regex) {
    if (compiled_->must) {
      const auto found = search(*compiled_->must, title);
      // A miss or an error settles it, so an error in must_not shows only for titles that pass
      // must.
      if (!found || !*found) return found;
    }
    if (compiled_->must_not) {
      const auto found = search(*compiled_->must_not, title);
      if (!found) return found;
      return !*found;
    }
    return true;
  }
  const bool want = !blank(rule_.must);
  const bool refuse = !blank(rule_.must_not);
  // any_group expects a lower-cased title; one copy serves both tests.
  const std::string lowered = lower(title);
  if (want && !any_group(rule_.must, lowered)) return false;
  return !(refuse && any_group(rule_.must_not, lowered));
}

std::expected<bool, std::string> RuleReader::takes(std::string_view title) const {
  const auto words = words_match(title);
  if (!words || !*words) return words;
  const auto found = episode(title);
  const auto& done = rule_.done;
  // Looked up even when the rule has no filter, so a taken episode is refused under any spelling
  // of its mark.
  if (found && std::ranges::find(done, episode_key(found->season, found->number)) != done.end()) {
    return false;
  }
  if (!compiled_->episodes) return true;
  const auto& ranges = *compiled_->episodes;
  // Tested before the missing mark, so a bad filter is reported for titles without an episode as
  // well.
  if (!ranges) return std::unexpected(ranges.error());
  if (!found) return false;
  return std::ranges::any_of(*ranges, [&](const Range& r) { return in_range(r, *found); });
}

std::expected<bool, std::string> Rule::words_match(std::string_view title) const {
  return RuleReader(*this).words_match(title);
}

std::expected<bool, std::string> Rule::takes(std::string_view title) const {
  return RuleReader(*this).takes(title);
}

void Rule::took(std::string_view title) {
  const auto found = episode(title);
  // A title without an episode mark leaves no record.
  if (!found) return;
  std::string key = episode_key(found->season, found->number);
  if (std::ranges::find(done, key) == done.end()) done.push_back(std::move(key));
}

bool Rule::watches(std::uint64_t feed) const {
  // An empty list watches every feed.
  return feeds.empty() || std::ranges::find(feeds, feed) != feeds.end();
}

}  // namespace skerrydownloadmanager::rss

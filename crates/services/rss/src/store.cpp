// The store's own operations: ids, feeds in and out, notes, and what a fetch changes.
#include "skerrydownloadmanager/rss/store.hpp"

#include <algorithm>
#include <unordered_set>

#include "jvr_engine/url/url.hpp"
#include "jvr_platform/data_dir.hpp"
#include "kiln_text/space.hpp"

namespace skerrydownloadmanager::rss {

// Keeps the RSS state in memory: feeds, rules, a shared id counter and a short log. A downloaded
// document goes to Store::fetched, which lets Feed::take merge it into the feed and return the
// unseen entries, then offers those to the rules in their order. A failed download goes to
// Store::failed instead. Both stamp the feed's fetch time, which Store::due reads to tell which
// feeds to load again.
std::string Feed::name() const {
  const std::string_view trimmed = kiln_text::trim_unicode(title);
  return trimmed.empty() ? url : std::string(trimmed);
}

std::vector<Article> Feed::take(Parsed parsed, std::int64_t now) {
  // Read before the stamp below, since it decides at the end whether new entries are reported.
  const bool before = fetched.has_value();
  fetched = now;
  error.reset();
  if (const auto own = kiln_text::trim_unicode(parsed.title); !own.empty()) title = own;

  const std::unordered_set<std::string> known(seen.begin(), seen.end());
  std::vector<Article> fresh;
  for (const Article& a : parsed.articles)
    if (!known.contains(a.id)) fresh.push_back(a);

  std::vector<std::string> ids;
  ids.reserve(parsed.articles.size() + seen.size());
  // Each id is kept once: copies of ids still in the feed would push older ids out of the list,
  // and an entry that comes back after them would be taken as new.
  std::unordered_set<std::string> present;
  for (const Article& a : parsed.articles)
    if (present.insert(a.id).second) ids.push_back(a.id);
  // A separate copy, because present must go on meaning "in this document" for the article merge
  // further down.
  std::unordered_set<std::string> listed = present;
  for (std::string& id : seen) {
    if (ids.size() >= kSeen) break;
    if (listed.insert(id).second) ids.push_back(std::move(id));
  }
  // Needed when the document alone has more than kSeen ids; the loop above then adds nothing and
  // trims nothing.
  if (ids.size() > kSeen) ids.resize(kSeen);
  seen = std::move(ids);

  std::vector<Article> kept = std::move(parsed.articles);
  for (Article& old : articles) {
    if (kept.size() >= kArticles) break;
    if (!present.contains(old.id)) kept.push_back(std::move(old));
  }
  if (kept.size() > kArticles) kept.resize(kArticles);
  articles = std::move(kept);
  // A first fetch still fills seen and articles; just the report is held back, so subscribing does
  // not hand a feed's whole backlog to the rules.
  if (!before) return {};
  return fresh;
}

std::optional<std::filesystem::path> Store::path() {
  auto folder = jvr_platform::data_dir();
  if (!folder) return std::nullopt;
  return *folder / "rss.json";
}

// Returns a pointer into the vector, null for an unknown id. Adding or removing feeds can
// invalidate it.
Feed* Store::feed(std::uint64_t id) {
  const auto it = std::ranges::find(feeds, id, &Feed::id);
  return it == feeds.end() ? nullptr : &*it;
}

const Feed* Store::feed(std::uint64_t id) const {
  const auto it = std::ranges::find(feeds, id, &Feed::id);
  return it == feeds.end() ? nullptr : &*it;
}

Rule* Store::rule(std::uint64_t id) {
  const auto it = std::ranges::find(rules, id, &Rule::id);
  return it == rules.end() ? nullptr : &*it;
}

std::uint64_t Store::new_id() {
  // Zero is never handed out: a counter at 0 gives 1 and moves on to 2.
  const std::uint64_t id = next_id == 0 ? 1 : next_id;
  next_id = id + 1;
  return id;
}

std::expected<std::uint64_t, std::string> Store::add_feed(std::string_view text) {
  const std::string t(kiln_text::trim_unicode(text));
  const auto address = jvr_engine::url::Url::parse(t);
  if (!address || (address->scheme() != "http" && address->scheme() != "https")) {
    return std::unexpected("not a web address: " + t);
  }
  // Adding an address twice gives back the id it already has. The comparison is on the trimmed
  // text, not on the parsed address.
  if (const auto it = std::ranges::find(feeds, t, &Feed::url); it != feeds.end()) return it->id;
  Feed fresh;
  fresh.id = new_id();
  fresh.url = t;
  feeds.push_back(std::move(fresh));
  return feeds.back().id;
}

void Store::remove_feed(std::size_t index) {
  if (index >= feeds.size()) return;
  const std::uint64_t id = feeds[index].id;
  std::erase_if(feeds, [&](const Feed& f) { return f.id == id; });
  for (Rule& rule : rules) {
    // A rule that did not list this feed is left alone, including one with an empty list, which
    // watches all feeds.
    if (std::ranges::find(rule.feeds, id) == rule.feeds.end()) continue;
    std::erase(rule.feeds, id);
    if (rule.feeds.empty()) {
      // With its last feed gone the list is empty, which would otherwise mean "all feeds", so the
      // rule is switched off and marked.
      rule.enabled = false;
      rule.feeds_gone = true;
    }
  }
}

void Store::note(std::int64_t now, std::string text) {
  log.emplace_back(now, std::move(text));
  if (log.size() > kNotes) log.erase(log.begin(), log.end() - kNotes);
}

std::vector<std::uint64_t> Store::due(std::int64_t now) const {
  const std::int64_t interval = std::int64_t{std::max(minutes, kMinMinutes)} * 60;
  std::vector<std::uint64_t> out;
  for (const Feed& f : feeds) {
    // A fetch time later than now, as after the clock was set back, counts as due; otherwise the
    // feed would wait until the clock caught up. With 30 minutes, a feed fetched at 100 is due
    // from 1900.
    if (!f.fetched || *f.fetched > now || now - *f.fetched >= interval) out.push_back(f.id);
  }
  return out;
}

std::vector<Pick> Store::fetched(std::uint64_t id, Parsed parsed, std::int64_t now) {
  Feed* target = feed(id);
  if (!target) return {};
  std::vector<Pick> picks;
  std::vector<std::optional<RuleReader>> readers(rules.size());
  for (Article& article : target->take(std::move(parsed), now)) {
    if (article.torrent.empty()) continue;
    std::size_t taker = 0;
    for (; taker < rules.size(); ++taker) {
      const Rule& r = rules[taker];
      if (!r.enabled || !r.watches(id)) continue;
      if (!readers[taker]) readers[taker].emplace(r);
      const auto taken = readers[taker]->takes(article.title);
      // The first rule that accepts wins, and a rule whose pattern or filter is in error is passed
      // over like one that refuses.
      if (taken && *taken) break;
    }
    if (taker == rules.size()) continue;
    // Recorded before the next article is tried, so another copy of the same episode can be
    // refused by this rule, and before the article is moved from.
    rules[taker].took(article.title);
    picks.push_back({rules[taker].id, std::move(article)});
  }
  return picks;
}

void Store::failed(std::uint64_t id, std::string error, std::int64_t now) {
  Feed* target = feed(id);
  if (!target) return;
  // Stamping a failure too makes the feed wait a full interval before it is due again.
  target->fetched = now;
  target->error = std::move(error);
}

std::vector<std::pair<std::string, Article>> Store::preview(const Rule& rule) const {
  std::vector<std::pair<std::string, Article>> out;
  const RuleReader reader(rule);
  for (const Feed& f : feeds) {
    // Neither the enabled flag nor an empty torrent link matters here, and nothing is recorded as
    // taken.
    if (!rule.watches(f.id)) continue;
    for (const Article& a : f.articles) {
      const auto taken = reader.takes(a.title);
      if (taken && *taken) out.emplace_back(f.name(), a);
    }
  }
  return out;
}

}  // namespace skerrydownloadmanager::rss

/*
 * Collects the videos a page declares about itself from three sources: JSON-LD blocks, Open Graph
 * tags and the Twitter player tag. Each source fills its own list, and push merges repeated
 * addresses within a list. The JSON-LD path finds script blocks, parses them and walks the video
 * objects. The other two share one pass over the meta tags, whose entries stay in page order
 * because the grouping of Open Graph tags depends on it. Links from all three are decoded, joined
 * to the page's address and limited to web schemes.
 */
#include "jvr_engine/html/declared_videos.hpp"

#include <cstddef>
#include <utility>

#include "html/chars.hpp"
#include "html/json_ld.hpp"
#include "jvr_engine/html/html.hpp"
#include "kiln_text/ascii.hpp"
#include "kiln_text/space.hpp"

namespace jvr_engine::html {
namespace {

using detail::JsonValue;
using kiln_text::same_ascii;
using kiln_text::trim_unicode;

// A link as a page writes it, made absolute; only http and https addresses count.
std::optional<url::Url> resolve(std::string_view raw, const url::Url& page_url) {
  const std::string decoded = decode(raw);
  auto joined = page_url.join(trim_unicode(decoded));
  if (!joined) return std::nullopt;
  // Without the fragment, links that differ only in it compare equal in push.
  url::Url address = joined->with_fragment(std::nullopt);
  if (address.scheme() != "http" && address.scheme() != "https") return std::nullopt;
  return address;
}

// A missing member, a value without a link and an address that can't be used all give nullopt, so
// callers can simply try the next member.
std::optional<url::Url> resolve_link(const JsonValue& object, std::string_view member,
                                     const url::Url& page_url) {
  auto found = object.find(member);
  if (found == object.end()) return std::nullopt;
  std::optional<std::string> link = detail::link_of(*found);
  if (!link) return std::nullopt;
  return resolve(*link, page_url);
}

// Ignores the fragment and trailing slashes, so a page ending in "/v/" equals one ending in "/v".
// The query still counts.
std::string page_key(const url::Url& address) {
  std::string key = address.with_fragment(std::nullopt).str();
  while (key.ends_with('/'))
    key.pop_back();
  return key;
}

struct Span {
  std::size_t start = 0;
  std::size_t end = 0;
};

std::vector<Span> comment_spans(const std::string& page) {
  std::vector<Span> spans;
  std::size_t from = 0;
  for (;;) {
    std::size_t start = page.find("<!--", from);
    if (start == std::string::npos) break;
    // The search starts behind the opening mark, so the dashes of "<!-->" don't serve as its end
    // as well.
    std::size_t close = page.find("-->", start + 4);
    // A comment that is never closed hides the rest of the page.
    std::size_t end = close == std::string::npos ? page.size() : close + 3;
    spans.push_back({start, end});
    from = end;
  }
  return spans;
}

bool in_comment(const std::vector<Span>& spans, std::size_t at) {
  for (const Span& span : spans) {
    if (span.start <= at && at < span.end) return true;
  }
  return false;
}

bool is_json_ld_type(std::string_view raw) {
  const std::string decoded = decode(raw);
  std::string_view type = decoded;
  // Parameters are cut off first, so "application/ld+json; charset=utf-8" matches too.
  type = type.substr(0, type.find(';'));
  return same_ascii(trim_unicode(type), "application/ld+json");
}

void add_json_ld(std::string_view body, const url::Url& page_url,
                 std::vector<DeclaredVideo>& list) {
  // The reader caps nesting, so a deeply nested block is refused rather than overflowing.
  auto parsed = kiln_json::parse(trim_unicode(body));
  if (!parsed) return;
  std::vector<detail::VideoObject> objects;
  detail::video_objects(*parsed, false, objects);
  for (const auto& [object, flag] : objects) {
    std::optional<url::Url> address = resolve_link(*object, "contentUrl", page_url);
    // The embedding address is used also when contentUrl is present but does not resolve to a web
    // address.
    if (!address) address = resolve_link(*object, "embedUrl", page_url);
    if (!address) continue;
    // An object is the main video if the walk flagged it, or if one of its own links leads back to
    // this page.
    bool main = flag;
    for (std::string_view member : {"url", "mainEntityOfPage"}) {
      if (main) break;
      std::optional<url::Url> own = resolve_link(*object, member, page_url);
      main = own && same_page(*own, page_url);
    }
    std::optional<std::string> title;
    for (std::string_view member : {"name", "headline"}) {
      auto found = object->find(member);
      if (found == object->end() || !found->is_string()) continue;
      title = text(found->get_ref<const std::string&>());
      // The headline is tried when the name is missing, is no string or yields no text.
      if (title) break;
    }
    push(list, std::move(*address), std::move(title), main);
  }
}

struct MetaEntry {
  std::string key;
  std::string content;
};

std::vector<MetaEntry> meta_entries(std::string_view page) {
  std::vector<MetaEntry> entries;
  const std::string cleaned = markup(page);
  for (const Tag& tag : tags(cleaned, "meta")) {
    // The property attribute wins over name when a tag has both. Either is accepted for each key,
    // as pages mix the two.
    std::optional<std::string> key = attribute(tag.text, "property");
    if (!key) key = attribute(tag.text, "name");
    std::optional<std::string> content = attribute(tag.text, "content");
    if (!key || !content) continue;
    const std::string decoded = decode(*key);
    // The key is normalized here, so later comparisons can be exact. The content stays as written,
    // and resolve decodes it when needed.
    entries.push_back({kiln_text::ascii_lower(trim_unicode(decoded)), std::move(*content)});
  }
  return entries;
}

// Returns a pointer into the vector, valid only while the entries are left unchanged.
const MetaEntry* first_entry(const std::vector<MetaEntry>& entries, std::string_view key) {
  for (const MetaEntry& entry : entries) {
    if (entry.key == key) return &entry;
  }
  return nullptr;
}

struct Candidate {
  std::optional<std::string> address;
  std::optional<std::string> secure;
  std::optional<std::string> type;
};

// Groups the flat tags into one candidate per video. An address opens a new candidate unless the
// last one still lacks an address: "secure_url, video" makes one candidate, "video, secure_url,
// video" makes two.
std::vector<Candidate> open_graph_candidates(const std::vector<MetaEntry>& entries) {
  std::vector<Candidate> candidates;
  for (const MetaEntry& entry : entries) {
    if (entry.key == "og:video" || entry.key == "og:video:url") {
      if (!candidates.empty() && !candidates.back().address) {
        candidates.back().address = entry.content;
      } else {
        candidates.push_back({entry.content, std::nullopt, std::nullopt});
      }
    } else if (entry.key == "og:video:secure_url" || entry.key == "og:video:type") {
      if (candidates.empty()) candidates.emplace_back();
      auto& slot = entry.key == "og:video:type" ? candidates.back().type : candidates.back().secure;
      // A repeated tag within one candidate overwrites the earlier value.
      slot = entry.content;
    }
  }
  return candidates;
}

bool is_flash(const std::optional<std::string>& type) {
  if (!type) return false;
  const std::string decoded = decode(*type);
  return same_ascii(trim_unicode(decoded), "application/x-shockwave-flash");
}

}  // namespace

// The blocks are views into the page and must not outlive it.
std::vector<std::string_view> json_ld_blocks(std::string_view page) {
  std::vector<std::string_view> blocks;
  // ASCII lowering keeps the length, so offsets found in this copy fit the page as well. The
  // returned text is cut from the page itself, as JSON is case-sensitive.
  const std::string lower = kiln_text::ascii_lower(page);
  const std::vector<Span> comments = comment_spans(lower);
  for (const Tag& tag : tags(page, "script")) {
    if (in_comment(comments, tag.offset)) continue;
    std::optional<std::string> type = attribute(tag.text, "type");
    if (!type || !is_json_ld_type(*type)) continue;
    const std::size_t start = tag.offset + tag.text.size();
    // A block without a closing tag runs to the end of the page.
    std::size_t end = lower.find("</script", start);
    if (end == std::string::npos) end = page.size();
    blocks.push_back(page.substr(start, end - start));
  }
  return blocks;
}

void push(std::vector<DeclaredVideo>& list, url::Url address, std::optional<std::string> title,
          bool main) {
  for (DeclaredVideo& entry : list) {
    if (entry.address.str() == address.str()) {
      // A repeat can turn an entry into the main video but never back, and the title of the first
      // one stays, even if it was empty.
      entry.main = entry.main || main;
      return;
    }
  }
  list.push_back({std::move(address), std::move(title), main});
}

bool same_page(const url::Url& a, const url::Url& b) {
  return page_key(a) == page_key(b);
}

DeclaredVideos declared_videos(std::string_view page, const url::Url& page_url) {
  DeclaredVideos found;
  for (std::string_view body : json_ld_blocks(page))
    add_json_ld(body, page_url, found.json_ld);

  const std::vector<MetaEntry> entries = meta_entries(page);
  std::optional<std::string> og_title;
  if (const MetaEntry* entry = first_entry(entries, "og:title")) og_title = text(entry->content);

  for (const Candidate& candidate : open_graph_candidates(entries)) {
    // The type belongs to the whole candidate, so its secure address is skipped along with the
    // plain one.
    if (is_flash(candidate.type)) continue;
    std::optional<url::Url> address;
    // The secure address is preferred; the plain one steps in when it is missing or unusable.
    if (candidate.secure) address = resolve(*candidate.secure, page_url);
    if (!address && candidate.address) address = resolve(*candidate.address, page_url);
    if (!address) continue;
    push(found.open_graph, std::move(*address), og_title, false);
  }

  if (const MetaEntry* player = first_entry(entries, "twitter:player")) {
    if (std::optional<url::Url> address = resolve(player->content, page_url)) {
      std::optional<std::string> title;
      if (const MetaEntry* entry = first_entry(entries, "twitter:title"))
        title = text(entry->content);
      // Without a Twitter title the Open Graph title is used, which may be missing too.
      if (!title) title = og_title;
      push(found.twitter, std::move(*address), std::move(title), false);
    }
  }
  return found;
}

}  // namespace jvr_engine::html

#include "jvr_engine/html/html.hpp"

#include <algorithm>
#include <array>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "html/chars.hpp"
#include "kiln_text/space.hpp"

namespace jvr_engine::html {

namespace {

struct Source {
  std::string_view tag;
  std::string_view attribute;
};

constexpr std::array<Source, 5> SOURCES = {{
    {"a", "href"},
    {"area", "href"},
    {"video", "src"},
    {"audio", "src"},
    {"source", "src"},
}};

struct LinkAt {
  std::size_t offset = 0;
  std::string value;
};

bool wanted_scheme(std::string_view scheme) {
  return scheme == "http" || scheme == "https" || scheme == "ftp" || scheme == "ftps" ||
         scheme == "ftpes" || scheme == "magnet";
}

std::string cleaned(std::string_view raw) {
  std::string decoded = decode(raw);
  return std::string(kiln_text::trim_unicode(decoded));
}

url::Url base_of(std::string_view page, const url::Url& page_url) {
  for (const Tag& tag : tags(page, "base")) {
    auto href = attribute(tag.text, "href");
    if (!href) continue;
    auto base = page_url.join(cleaned(*href));
    if (base) return *std::move(base);
    return page_url;
  }
  return page_url;
}

}  // namespace

std::vector<url::Url> links(std::string_view page, const url::Url& page_url) {
  // Links inside comments and scripts are not the page's.
  const std::string stripped = markup(page);
  const url::Url base = base_of(stripped, page_url);

  std::vector<LinkAt> candidates;
  for (const Source& source : SOURCES) {
    for (const Tag& tag : tags(stripped, source.tag)) {
      if (auto value = attribute(tag.text, source.attribute)) {
        candidates.push_back({tag.offset, *std::move(value)});
      }
    }
  }
  std::stable_sort(candidates.begin(), candidates.end(),
                   [](const LinkAt& a, const LinkAt& b) { return a.offset < b.offset; });

  std::vector<url::Url> found;
  std::set<std::string> seen;
  for (const LinkAt& candidate : candidates) {
    auto resolved = base.join(cleaned(candidate.value));
    if (!resolved || !wanted_scheme(resolved->scheme())) continue;
    url::Url address = resolved->with_fragment(std::nullopt);
    if (seen.insert(address.str()).second) found.push_back(std::move(address));
  }
  return found;
}

}  // namespace jvr_engine::html

#pragma once
// The videos a page names in its own markup: JSON-LD video objects, Open Graph video tags and
// the Twitter player card.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "jvr_engine/url/url.hpp"

namespace jvr_engine::html {

struct DeclaredVideo {
  // Absolute http or https, without fragment.
  url::Url address;
  std::optional<std::string> title;
  // The page's own video, as its JSON-LD says; always false for Open Graph and Twitter.
  bool main = false;

  bool operator==(const DeclaredVideo&) const = default;
};

// Each list in discovery order, one entry per address.
struct DeclaredVideos {
  std::vector<DeclaredVideo> json_ld;
  std::vector<DeclaredVideo> open_graph;
  std::vector<DeclaredVideo> twitter;

  bool operator==(const DeclaredVideos&) const = default;
};

// Relative addresses are resolved against the page's final address.
DeclaredVideos declared_videos(std::string_view page, const url::Url& page_url);

// The bodies of the page's JSON-LD scripts, in page order, as views of the page.
std::vector<std::string_view> json_ld_blocks(std::string_view page);

// Appends the entry, or merges it into the entry of the same address: main wins, the first
// title stays.
void push(std::vector<DeclaredVideo>& list, url::Url address, std::optional<std::string> title,
          bool main);

// Equal once fragments and trailing slashes are taken off.
bool same_page(const url::Url& a, const url::Url& b);

}  // namespace jvr_engine::html

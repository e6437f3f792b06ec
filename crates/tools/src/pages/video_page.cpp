#include <algorithm>

#include "jvr_tools/pages.hpp"
#include "kiln_text/ascii.hpp"
#include "pages/hosts.hpp"
#include "pages/parts.hpp"

namespace jvr_tools::pages {
namespace {

namespace url = jvr_engine::url;

// Empty text is refused explicitly, since all_of is true for an empty range.
bool all_digits(std::string_view text) {
  return !text.empty() && std::ranges::all_of(text, [](char c) { return c >= '0' && c <= '9'; });
}
bool letters_and_digits(std::string_view text) {
  return !text.empty() && std::ranges::all_of(text, [](char c) {
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
  });
}
bool among(std::string_view text, std::initializer_list<std::string_view> options) {
  return std::ranges::find(options, text) != options.end();
}

// The site rule for a host without its "www." or "m.".
bool video_rule(const PageParts& p) {
  using namespace hosts;
  const std::string_view host = p.host;
  const std::string_view path = p.address->path();
  const auto n = p.n();
  if (host == kYoutube || host == kYoutubeMusic || host == kYoutubeNoCookie) {
    return (path == "/watch" && p.has_value("v")) || (path == "/playlist" && p.has_value("list")) ||
           (n >= 2 && among(p.segment(1), {"v", "live", "embed", "shorts"}));
  }
  if (host == kYoutubeShort || host == kFacebookWatch || host == kDailymotionShort ||
      host == kTwitchClips || host == kRedditVideo) {
    return n == 1;
  }
  if (host == kFacebook) {
    return ((path == "/watch" || path == "/watch/") && p.has_value("v")) ||
           (n >= 2 && p.segment(2) == "videos") || (n >= 2 && p.segment(1) == "reel");
  }
  if (host == kX || host == kTwitter) return n >= 3 && p.segment(2) == "status";
  // The number may stand in whichever segment, so "/123" and "/channels/name/123" both count.
  if (host == kVimeo) return std::ranges::any_of(p.segments, all_digits);
  if (host == kVimeoPlayer || host == kDailymotion || host == kBilibili) {
    return n >= 2 && p.segment(1) == "video";
  }
  // No count is checked first: segment() gives an empty view when the path has no such segment,
  // which simply fails to match.
  if (host == kDailymotionPlayer) return p.segment(1) == "player" && p.has_value("video");
  if (host == kTwitch) {
    return (n == 3 && p.segment(2) == "clip") || (n == 2 && p.segment(1) == "videos");
  }
  if (host == kTiktok) return n == 3 && p.segment(2) == "video";
  if (host == kReddit || host == kRedditOld) {
    return n >= 4 && p.segment(1) == "r" && p.segment(3) == "comments";
  }
  if (host == kRumble) {
    // A first segment like "v1abc-some-title.html" matches; the hyphen keeps out plain words that
    // merely start with "v", such as "videos".
    return n >= 1 && p.segment(1).starts_with('v') && p.segment(1).find('-') != std::string::npos;
  }
  if (host == kInstagram) return n >= 2 && among(p.segment(1), {"p", "tv", "reel", "reels"});
  if (host == kSoundcloud) return n == 2;
  return false;
}

}  // namespace

bool is_video_page(const url::Url& address) {
  PageParts parts;
  if (!page_parts(address, parts)) return false;
  if (parts.host.size() >= 4 && parts.host.starts_with("www.")) {
    parts.host.erase(0, 4);
  } else if (parts.host.starts_with("m.")) {
    parts.host.erase(0, 2);
  }
  return video_rule(parts);
}

std::string video_address(std::string_view text) {
  const auto address = url::Url::parse(text);
  if (!address || !kiln_text::same_ascii(address->host(), hosts::kDailymotionPlayer) ||
      !address->path().starts_with("/player") || !address->query()) {
    return std::string(text);
  }
  for (const auto& [key, value] : url::query_pairs(*address->query())) {
    if (key != "video") continue;
    // The decoded value goes straight into a new path, so one with a slash or another special
    // character is not used. The first "video" parameter decides; later ones are not tried.
    if (!letters_and_digits(value)) break;
    return "https://www." + std::string(hosts::kDailymotion) + "/video/" + value;
  }
  return std::string(text);
}

}  // namespace jvr_tools::pages

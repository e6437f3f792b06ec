#include <algorithm>

#include "jvr_tools/pages.hpp"
#include "kiln_text/ascii.hpp"
#include "pages/hosts.hpp"
#include "pages/parts.hpp"

namespace jvr_tools::pages {
namespace {

bool picture_name(std::string_view segment) {
  const std::string lower = kiln_text::ascii_lower(segment);
  return std::ranges::any_of(
      std::initializer_list<std::string_view>{".jpg", ".jpeg", ".png", ".gif", ".webp", ".avif",
                                              ".bmp", ".tif", ".tiff", ".svg"},
      [&](std::string_view tail) { return lower.ends_with(tail); });
}

// At least one character must stand before the dot: "a.tumblr.com" passes, while ".tumblr.com" and
// "xtumblr.com" do not.
bool subdomain_of(std::string_view host, std::string_view domain) {
  return host.size() > domain.size() + 1 && host.ends_with(domain) &&
         host[host.size() - domain.size() - 1] == '.';
}

bool gallery_rule(const PageParts& p) {
  using namespace hosts;
  const std::string_view host = p.host;
  const auto n = p.n();
  if (host == kFlickr) return n >= 2 && p.segment(1) == "photos";
  if (host == kDeviantart) return n >= 2 && p.segment(2) == "gallery";
  if (host == kArtstation) return n == 1 || (n == 2 && p.segment(1) == "artwork");
  if (host == kCommons) {
    return n == 2 && p.segment(1) == "wiki" && p.segment(2).starts_with("Category:");
  }
  // The bare domain has returned above, so this accepts whatever path a DeviantArt subdomain
  // carries.
  if (subdomain_of(host, kDeviantart)) return true;
  if (host == kImgur) return n == 2 && (p.segment(1) == "gallery" || p.segment(1) == "a");
  // The section may come first or second: "/artworks/1" and "/en/artworks/1" both match, but
  // "/en/artworks" lacks the third segment.
  if (host == kPixiv) {
    return n >= 2 && (p.segment(1) == "users" || (n == 2 && p.segment(1) == "artworks") ||
                      (n >= 3 && (p.segment(2) == "artworks" || p.segment(2) == "users")));
  }
  if (host == kGelbooru) return p.has_value("tags");
  if (host == kDanbooru || host == kSafebooru) {
    return n == 1 && p.segment(1) == "posts" && p.has_value("tags");
  }
  if (host == kPinterest) return n == 2;
  if (host == kBluesky) return n >= 2 && p.segment(1) == "profile";
  return subdomain_of(host, kTumblr);
}

}  // namespace

bool is_gallery_page(const jvr_engine::url::Url& address) {
  PageParts parts;
  if (!page_parts(address, parts)) return false;
  if (parts.host.starts_with("www.")) parts.host.erase(0, 4);
  // Tested before the site rules, which would otherwise accept a picture file on a matching host.
  if (parts.n() > 0 && picture_name(parts.segments.back())) return false;
  return gallery_rule(parts);
}

}  // namespace jvr_tools::pages

// Which declared video a page means, and the addresses it may not lead to.
#include <algorithm>
#include <array>

#include "jvr_engine/net/ip.hpp"
#include "jvr_tools/declared.hpp"
#include "kiln_text/ascii.hpp"
#include "kiln_text/space.hpp"
#include "kiln_text/utf8.hpp"
#include "pages/hosts.hpp"

namespace jvr_tools::declared {
namespace {

namespace net = jvr_engine::net;
using jvr_engine::url::Url;

constexpr std::size_t kMaxAddress = 4096;
constexpr std::size_t kMaxTitle = 300;

// Empty text counts as no digits, since all_of alone would accept it.
bool digits(std::string_view text) {
  return !text.empty() && std::ranges::all_of(text, [](char c) { return c >= '0' && c <= '9'; });
}

bool alphanumeric(std::string_view text) {
  return !text.empty() && std::ranges::all_of(text, [](char c) {
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
  });
}

// Empty pieces are dropped, so "/123/abc/" and "//123/abc" both give "123" and "abc". The views
// point into the path and live only as long as it does.
std::vector<std::string_view> segments(std::string_view path) {
  std::vector<std::string_view> out;
  std::size_t start = 0;
  while (start <= path.size()) {
    const std::size_t slash = path.find('/', start);
    // Without a further slash the subtraction wraps to a huge length, which substr cuts at the end
    // of the path.
    const std::string_view piece = path.substr(start, slash - start);
    if (!piece.empty()) out.push_back(piece);
    if (slash == std::string_view::npos) break;
    start = slash + 1;
  }
  return out;
}

// A Vimeo page's address becomes its player's, which yt-dlp reads without the site's checks.
Url vimeo_player(const Url& address) {
  std::string host = kiln_text::ascii_lower(address.host());
  if (host.starts_with("www.")) host.erase(0, 4);
  if (host != pages::hosts::kVimeo) return address;
  const auto parts = segments(address.path());
  std::string text;
  const std::string player = "https://" + std::string(pages::hosts::kVimeoPlayer) + "/video/";
  // "/123" becomes "/video/123", and "/123/ab9" becomes "/video/123?h=ab9". Other path shapes keep
  // their address, as does a rewritten text that doesn't parse.
  if (parts.size() == 1 && digits(parts[0])) {
    text = player + std::string(parts[0]);
  } else if (parts.size() == 2 && digits(parts[0]) && alphanumeric(parts[1])) {
    text = player + std::string(parts[0]) + "?h=" + std::string(parts[1]);
  } else {
    return address;
  }
  auto rewritten = Url::parse(text);
  return rewritten ? *rewritten : address;
}

bool local_v4(const net::Ipv4Addr& ip) {
  const auto& o = ip.octets;
  return o[0] == 10 || o[0] == 127 || (o[0] == 172 && (o[1] & 0xf0) == 16) ||
         (o[0] == 192 && o[1] == 168) || ip.is_link_local() || ip.is_unspecified();
}

}  // namespace

// Judges the address by its text alone: a name is not resolved, so only literal IP addresses and
// the localhost names can be local.
bool local(const Url& address) {
  const std::string_view name = address.host_name();
  if (name.empty()) return false;
  if (const auto ip = net::IpAddr::parse(name)) {
    if (const auto* v4 = ip->v4()) return local_v4(*v4);
    const auto& v6 = *ip->v6();
    const std::array<std::uint8_t, 12> mapped{0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0xff, 0xff};
    if (std::equal(mapped.begin(), mapped.end(), v6.octets.begin())) {
      return local_v4(net::Ipv4Addr{{v6.octets[12], v6.octets[13], v6.octets[14], v6.octets[15]}});
    }
    return v6.is_loopback() || v6.is_unspecified() || v6.is_unique_local() || v6.is_link_local();
  }
  // A trailing dot marks a fully qualified name and means the same host, so "localhost." must
  // match too.
  std::string host = kiln_text::ascii_lower(name);
  while (host.ends_with('.'))
    host.pop_back();
  return host == "localhost" || host.ends_with(".localhost");
}

// Takes the first kind of declaration that has entries: JSON-LD, then Open Graph, then Twitter.
// The kinds are not mixed, so an ambiguous JSON-LD list gives none even when Open Graph names a
// single video.
std::optional<Declared> chosen(const jvr_engine::html::DeclaredVideos& videos,
                               std::string_view page) {
  const std::vector<jvr_engine::html::DeclaredVideo>* list = nullptr;
  for (const auto* candidates : {&videos.json_ld, &videos.open_graph, &videos.twitter}) {
    if (!candidates->empty()) {
      list = candidates;
      break;
    }
  }
  if (list == nullptr) return std::nullopt;
  const jvr_engine::html::DeclaredVideo* pick = &list->front();
  // A lone video is taken as it is. Among several, exactly one must be marked as main; with none
  // or two marked the page's meaning is unclear and nothing is chosen.
  if (list->size() > 1) {
    pick = nullptr;
    for (const auto& candidate : *list) {
      if (!candidate.main) continue;
      if (pick != nullptr) return std::nullopt;
      pick = &candidate;
    }
    if (pick == nullptr) return std::nullopt;
  }

  const Url address = vimeo_player(pick->address);
  if (address.scheme() != "http" && address.scheme() != "https") return std::nullopt;
  const auto page_address = Url::parse(page);
  // A page that declares itself as its video would only repeat the look-up already made. The
  // fragment is ignored, as it doesn't change what is fetched.
  if (page_address && address.str() == page_address->with_fragment(std::nullopt).str()) {
    return std::nullopt;
  }
  // A public page may not point the helper at the local machine or network. A page that is itself
  // local may, and a page address that doesn't parse counts as not local.
  if (local(address) && !(page_address && local(*page_address))) return std::nullopt;
  // The checks run on the rewritten address, the one that is passed on to the program.
  if (address.str().size() > kMaxAddress || !proc::safe(address.str())) return std::nullopt;

  std::optional<std::string> title;
  if (pick->title) {
    std::string cleaned = without_site_name(*pick->title, page);
    cleaned.resize(kiln_text::utf8_prefix_bytes(cleaned, kMaxTitle));
    // A title that is blank after cleaning becomes none, so the look-up keeps the title yt-dlp
    // found.
    if (!kiln_text::trim_unicode(cleaned).empty()) title = std::move(cleaned);
  }
  return Declared{address.str(), std::string(page), std::move(title)};
}

}  // namespace jvr_tools::declared

/*
 * Decides whether a download is taken from the browser and whether the video panel shows, and
 * gives the reason when a download is declined. accepts and panel_on both begin with capture_off,
 * then compare addresses with the user's lists. Site lists go through host_of, site_listed and
 * panel_site_matches down to wildcard, while address patterns reach wildcard through
 * address_matches. The matchers expect lower-case hosts, which host_of delivers. too_small is a
 * separate question that accepts doesn't ask, so a caller has to put it itself.
 */
#include <algorithm>
#include <array>
#include <limits>

#include "jvr_browser/capture_rules.hpp"
#include "kiln_text/ascii.hpp"
#include "kiln_text/space.hpp"

namespace jvr_browser::capture {
namespace {

using kiln_text::ascii_lower;
using kiln_text::ascii_upper;
using kiln_text::trim_unicode;
using kiln_text::unicode_words;

struct ReasonText {
  Declined value;
  std::string_view code;
  std::string_view name;
  std::string_view sentence;
};

// text_of uses the enum's numeric value as an index, so the rows must stand in the order of
// Declined. A row out of place would give the wrong code and sentence without any error.
constexpr std::array<ReasonText, 8> kReasons = {{
    {Declined::IntegrationOff, "integration-off", "IntegrationOff",
     "Options > General > Use advanced browser integration is off"},
    {Declined::Browser, "browser", "Browser",
     "the browser is unticked in Options > General > Capture downloads from the following "
     "browsers"},
    {Declined::FileType, "file-type", "FileType", "its type isn't in Options > File types"},
    {Declined::Site, "site", "Site",
     "its site, or the page it came from, is in Options > File types > Don't start downloading "
     "automatically from the following sites"},
    {Declined::Address, "address", "Address",
     "its address is in Options > File types > Edit list (addresses left to the browser)"},
    {Declined::Small, "small", "Small",
     "it is smaller than Options > File types > Don't take files smaller than"},
    {Declined::Torrents, "torrents", "Torrents",
     "it is a .torrent and Tasks > Torrent settings > Open magnet links and .torrent files with "
     "Skerry Download Manager is off"},
    {Declined::Unreadable, "settings", "Unreadable",
     "the settings in downloads.json cannot be read"},
}};

const ReasonText& text_of(Declined value) {
  return kReasons[static_cast<std::size_t>(value)];
}

// Earlier default type lists: a list still equal to one of them was never edited.
constexpr std::array<std::string_view, 3> kEarlierTypes = {
    "3GP 7Z AAC ACE AIF APK ARJ ASF AVI BIN BZ2 EXE GZ GZIP IMG ISO LZH M4A M4V MKV MOV MP3 MP4 "
    "MPA MPE MPEG MPG MSI MSU OGG OGV PDF PLJ PPS PPT QT R0* R1* RA RAR RM RMVB SEA SIT SITX TAR "
    "TIF TIFF WAV WMA WMV Z ZIP",
    "3GP 7Z AAC ACE AIF APK ARJ ASF AVI BIN BZ2 EXE GZ GZIP IMG ISO LZH M4A M4V MKV MOV MP3 MP4 "
    "MPA MPE MPEG MPG MSI MSU OGG OGV PDF PLJ PPS PPT QT R0* R1* RA RAR RM RMVB SEA SIT SITX TAR "
    "TIF TIFF TORRENT WAV WMA WMV Z ZIP",
    "3GP 7Z AAC ACE AIF APK APPIMAGE APPX APPXBUNDLE ARJ ASF AVI BIN BZ2 CAB DEB DMG EXE FLAC GZ "
    "GZIP IMG ISO JAR LZH M4A M4V MKV MOV MP3 MP4 MPA MPE MPEG MPG MSI MSIX MSU OGG OGV OPUS PDF "
    "PKG PLJ PPS PPT QT R0* R1* RA RAR RM RMVB RPM SEA SIT SITX TAR TGZ TIF TIFF TORRENT TXZ WAV "
    "WEBM WMA WMV XZ Z ZIP ZST",
};

// Makes two lists comparable whatever their case, order, spacing or repeats: "zip 7z ZIP" becomes
// "7Z", "ZIP". The sort must come first, because std::unique drops only neighbouring duplicates.
std::vector<std::string> normalised(std::string_view types) {
  std::vector<std::string> out;
  for (std::string_view w : unicode_words(types))
    out.push_back(ascii_upper(w));
  std::ranges::sort(out);
  out.erase(std::unique(out.begin(), out.end()), out.end());
  return out;
}

// The text after the first "://", or the whole text.
std::string_view after_scheme(std::string_view s) {
  auto at = s.find("://");
  return at == std::string_view::npos ? s : s.substr(at + 3);
}

}  // namespace

std::string_view code(Declined value) {
  return text_of(value).code;
}
std::string_view reason(Declined value) {
  return text_of(value).sentence;
}
std::string_view name(Declined value) {
  return text_of(value).name;
}
std::optional<Declined> from_code(std::string_view code) {
  for (const ReasonText& r : kReasons) {
    if (r.code == code) return r.value;
  }
  return std::nullopt;
}

// One type added or removed is enough to make the list the user's own, and it is then returned
// exactly as written.
std::string upgraded_types(std::string_view types) {
  auto mine = normalised(types);
  for (std::string_view earlier : kEarlierTypes) {
    if (mine == normalised(earlier)) return std::string(DEFAULT_TYPES);
  }
  return std::string(types);
}

// Callable only on an rvalue, since it moves the rules out; the object it was called on shouldn't
// be used afterwards.
CaptureRules CaptureRules::upgraded() && {
  auto_types = upgraded_types(auto_types);
  return std::move(*this);
}

// The unreadable test comes first because the other fields then hold mere defaults. A browser that
// isn't listed is allowed; only an entry with exactly this name, case included, and no tick
// declines it.
std::optional<Declined> CaptureRules::capture_off(std::string_view browser) const {
  if (unreadable) return Declined::Unreadable;
  if (!advanced_integration) return Declined::IntegrationOff;
  for (const auto& [listed, ticked] : browsers) {
    if (listed == browser && !ticked) return Declined::Browser;
  }
  return std::nullopt;
}

bool CaptureRules::auto_type(std::string_view name) const {
  return type_listed(auto_types, name);
}

bool CaptureRules::too_small(std::optional<std::uint64_t> size) const {
  // An unknown size or a size of 0 is never too small, so such a download isn't declined for its
  // size.
  if (!size || *size == 0) return false;
  constexpr std::uint64_t kMax = std::numeric_limits<std::uint64_t>::max();
  // Beyond kMax / 1024 the product would wrap round to a small limit, so it is held at the
  // maximum. With 100 KB the limit is 102400 bytes: a file of 102399 is too small, one of 102400
  // is not.
  std::uint64_t limit = capture_min_kb > kMax / 1024 ? kMax : capture_min_kb * 1024;
  return *size < limit;
}

bool CaptureRules::site_excluded(std::string_view sites, std::string_view address) {
  std::string host = host_of(address);
  // The pattern "*" matches even an empty host, so an address without one is ruled out first.
  // panel_hidden_on has no such test, and there "*" hides the panel for these addresses as well.
  return !host.empty() && site_listed(sites, host);
}

bool CaptureRules::panel_hidden_on(std::string_view sites, std::string_view address) {
  return site_listed(sites, host_of(address));
}

// The first reason found is the one reported, so the order matters: a .torrent whose type isn't
// listed gives FileType, not Torrents. The page counts only when it is an http or https address.
std::optional<Declined> CaptureRules::accepts(std::string_view address, std::string_view name,
                                              std::string_view browser,
                                              std::optional<std::string_view> page) const {
  if (auto off = capture_off(browser)) return off;
  if (!auto_type(name)) return Declined::FileType;
  if (!takes_torrents() && is_torrent(address, name, std::nullopt)) return Declined::Torrents;
  if (site_excluded(excluded_sites, address)) return Declined::Site;
  if (page && is_web(*page) && site_excluded(excluded_sites, *page)) return Declined::Site;
  for (const std::string& pattern : excluded_addresses) {
    if (address_matches(pattern, address)) return Declined::Address;
  }
  return std::nullopt;
}

bool CaptureRules::panel_on(std::string_view address, std::optional<std::string_view> page,
                            std::string_view browser) const {
  if (capture_off(browser)) return false;
  if (!video_panel) return false;
  if (panel_hidden_on(video_panel_sites, address)) return false;
  // With no page, or an empty one, the address alone decides; otherwise both must be clear of the
  // list.
  if (!page || page->empty()) return true;
  return !panel_hidden_on(video_panel_sites, *page);
}

std::string host_of(std::string_view address) {
  std::string_view rest = after_scheme(address);
  // The path, query and fragment go first, so that an "@" or ":" inside them isn't taken for the
  // end of a user name or the start of a port.
  rest = rest.substr(0, rest.find_first_of("/?#"));
  if (auto at = rest.rfind('@'); at != std::string_view::npos) rest.remove_prefix(at + 1);
  // An IPv6 host contains colons itself, so it ends at the bracket instead: "[::1]:80" gives
  // "::1".
  if (rest.starts_with('[')) {
    rest.remove_prefix(1);
    rest = rest.substr(0, rest.find(']'));
  } else {
    rest = rest.substr(0, rest.find(':'));
  }
  return ascii_lower(rest);
}

bool wildcard(std::string_view pattern, std::string_view text) {
  std::vector<std::string_view> pieces;
  for (std::size_t start = 0;;) {
    auto star = pattern.find('*', start);
    pieces.push_back(pattern.substr(start, star - start));
    if (star == std::string_view::npos) break;
    start = star + 1;
  }
  if (pieces.size() == 1) return pattern == text;
  if (!text.starts_with(pieces.front())) return false;
  std::string_view rest = text.substr(pieces.front().size());
  for (std::size_t i = 1; i + 1 < pieces.size(); ++i) {
    auto at = rest.find(pieces[i]);
    if (at == std::string_view::npos) return false;
    rest.remove_prefix(at + pieces[i].size());
  }
  // Only the unused remainder is tested, so no character serves two pieces: "ab*ba" doesn't match
  // "aba", where just "a" is left.
  return rest.size() >= pieces.back().size() && rest.ends_with(pieces.back());
}

bool panel_site_matches(std::string_view host, std::string_view pattern) {
  std::string p = ascii_lower(trim_unicode(pattern));
  if (auto at = p.find("://"); at != std::string::npos) p.erase(0, at + 3);
  if (auto slash = p.find('/'); slash != std::string::npos) p.erase(slash);
  if (p.empty()) return false;
  // Trying the pattern without its "*." lets "*.example.com" take "example.com" itself as well as
  // its subdomains.
  if (p.size() >= 2 && p.starts_with("*.") && wildcard(std::string_view(p).substr(2), host)) {
    return true;
  }
  return wildcard(p, host);
}

bool site_listed(std::string_view sites, std::string_view host) {
  for (std::string_view pattern : unicode_words(sites)) {
    if (panel_site_matches(host, pattern)) return true;
    if (!pattern.starts_with('*') && panel_site_matches(host, "*." + std::string(pattern))) {
      return true;
    }
  }
  return false;
}

bool address_matches(std::string_view pattern, std::string_view address) {
  std::string p = ascii_lower(trim_unicode(pattern));
  if (p.empty()) return false;
  std::string a = ascii_lower(address);
  std::string_view against = p.find("://") != std::string::npos ? a : after_scheme(a);
  return wildcard(p, against);
}

bool is_web(std::string_view text) {
  std::size_t pos = 0;
  // unicode_space_at gives the length of the space at this position, and 0 ends the loop.
  while (const std::size_t space = kiln_text::unicode_space_at(text, pos))
    pos += space;
  std::string lower = ascii_lower(text.substr(pos));
  return lower.starts_with("http://") || lower.starts_with("https://");
}

bool is_torrent(std::string_view address, std::string_view name,
                std::optional<std::string_view> mime) {
  std::string_view path = after_scheme(address);
  path = path.substr(0, path.find_first_of("?#"));
  auto slash = path.find('/');
  // Without a slash there is no path, so a host ending in ".torrent" isn't mistaken for a file.
  // The query was cut before, so "?f=a.torrent" doesn't count either.
  path = slash == std::string_view::npos ? std::string_view{} : path.substr(slash + 1);
  if (ascii_lower(name).ends_with(".torrent")) return true;
  if (ascii_lower(path).ends_with(".torrent")) return true;
  if (mime) {
    // Parameters after ";" are dropped before the type is compared.
    std::string_view type = trim_unicode(mime->substr(0, mime->find(';')));
    if (kiln_text::same_ascii(type, "application/x-bittorrent")) return true;
  }
  return false;
}

std::string browser_named(std::string_view user_agent, const std::vector<std::string>& brands) {
  struct Brand {
    std::string_view brand;
    std::string_view name;
  };
  constexpr Brand kBrands[] = {
      {"Zen", "Zen Browser"},   {"LibreWolf", "LibreWolf"},           {"Floorp", "Floorp"},
      {"Waterfox", "Waterfox"}, {"Brave", "Brave Browser"},           {"Opera", "Opera"},
      {"Opera GX", "Opera"},    {"Microsoft Edge", "Microsoft Edge"},
  };
  // Brands are asked first, because a Chromium-based browser may send a user agent that looks like
  // Chrome's. Table order decides when several brands are present.
  for (const Brand& b : kBrands) {
    if (std::ranges::find(brands, b.brand) != brands.end()) return std::string(b.name);
  }
  auto has = [&](std::string_view s) { return user_agent.find(s) != std::string_view::npos; };
  // The order matters: Edge and Opera also carry "Chrome/", and Chrome also carries "Safari/", so
  // the more specific marks must be tested first. With no match the name is empty.
  if (has("Edg/")) return "Microsoft Edge";
  if (has("OPR/") || has("Opera")) return "Opera";
  if (has("Firefox/")) return "Mozilla Firefox";
  if (has("Chrome/")) return "Google Chrome";
  if (has("Safari/")) return "Apple Safari";
  return {};
}

}  // namespace jvr_browser::capture

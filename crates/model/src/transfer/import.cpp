// Import rows from text: EF2 entries first, else a scan for addresses and magnet links.
#include <algorithm>
#include <unordered_set>

#include "jvr_engine/download/request_building.hpp"
#include "jvr_engine/url/url.hpp"
#include "kiln_text/ascii.hpp"
#include "kiln_text/space.hpp"
#include "kiln_text/utf8.hpp"
#include "skerrydownloadmanager/transfer/transfer.hpp"

namespace skerrydownloadmanager::transfer {
namespace {

bool ascii_alpha(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

// Changes A to Z in place, so the result has the length of `s` and offsets match. scan_links
// searches the lowered text but cuts links from the original, which keeps their case.
std::string ascii_lower(std::string_view s) {
  std::string out(s);
  for (char& c : out)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c + 32);
  return out;
}

bool same_name(std::string_view a, std::string_view b) {
  return ascii_lower(a) == ascii_lower(b);
}

// A line "<" opens an entry, the next line is its address, later ones are "name: value", and ">"
// closes it. An entry still open at the end of the text, or when another "<" comes, is dropped.
std::vector<Imported> ef2_entries(std::string_view text) {
  std::vector<Imported> rows;
  std::optional<Imported> open;
  bool has_address = false;
  std::size_t at = 0;
  while (at <= text.size()) {
    const auto end = std::min(text.find('\n', at), text.size());
    const std::string_view line = kiln_text::trim_ascii(text.substr(at, end - at));
    at = end + 1;
    if (line == "<") {
      open.emplace();
      has_address = false;
    } else if (line == ">") {
      if (open && has_address) {
        const auto parsed = jvr_engine::url::Url::parse(open->url);
        if (parsed && jvr_engine::download::supported(*parsed)) rows.push_back(std::move(*open));
      }
      open.reset();
    } else if (open && !has_address) {
      open->url = std::string(line);
      has_address = true;
    } else if (open) {
      // Splitting at the first colon leaves the colons of a referer's address in the value. Other
      // names are ignored, and a repeated name takes its last value.
      const auto colon = line.find(':');
      // This skips the break at the foot of the loop, but `at` is already end + 1, so after the
      // last line the loop condition fails.
      if (colon == std::string_view::npos) continue;
      const std::string_view name = kiln_text::trim_ascii(line.substr(0, colon));
      std::string value(kiln_text::trim_ascii(line.substr(colon + 1)));
      if (same_name(name, "referer")) {
        open->referer = std::move(value);
      } else if (same_name(name, "user-agent")) {
        open->user_agent = std::move(value);
      } else if (same_name(name, "cookie")) {
        open->cookie = std::move(value);
      }
    }
    if (end == text.size()) break;
  }
  return rows;
}

// ASCII parentheses and square brackets are not stops here, because scan_end has to count them
// first.
bool ends_a_link(char32_t c) {
  static constexpr char32_t kStops[] = {
      0x22,   0x27,   0x3C,   0x3E,   0x5C,   0x5E,   0x60,   0x7B,   0x7C,   0x7D,
      0xAB,   0xBB,   0x200B, 0x2018, 0x2019, 0x201C, 0x201D, 0x2026, 0x2039, 0x203A,
      0x3001, 0x3002, 0xFEFF, 0xFF01, 0xFF08, 0xFF09, 0xFF0C, 0xFF1A, 0xFF1B, 0xFF1F};
  if (kiln_text::unicode_space(c) || c < 0x20 || (c >= 0x7F && c <= 0x9F)) return true;
  if (c >= 0x3008 && c <= 0x3011) return true;
  return std::find(std::begin(kStops), std::end(kStops), c) != std::end(kStops);
}

// The end of a link that starts at `start`: before the first character that cannot be part
// of it, or a closing parenthesis or bracket that nothing inside it opened.
std::size_t scan_end(std::string_view text, std::size_t start) {
  // In b_(c)) the first ")" lowers the count from 1 to 0 and stays; the second finds 0 and ends
  // the link.
  int parens = 0, brackets = 0;
  std::size_t at = start;
  while (at < text.size()) {
    const kiln_text::CodePoint cp = kiln_text::code_point_at(text, at);
    const char32_t c = cp.value;
    if (ends_a_link(c)) break;
    if (c == '(') ++parens;
    if (c == '[') ++brackets;
    if (c == ')' && parens-- == 0) break;
    if (c == ']' && brackets-- == 0) break;
    at += cp.length;
  }
  return at;
}

std::string trimmed_link(std::string_view link, char before) {
  const bool emphasis = before == '*' || before == '~' || before == '_';
  // Cutting one kind of character can expose the other, so both repeat until a round removes
  // nothing. With "*" before the link, b.* loses "*" in round one and "." in round two. A final
  // "_" stays if none stands in front.
  for (;;) {
    const std::size_t was = link.size();
    while (!link.empty() && std::string_view(".,;:!?").find(link.back()) != std::string_view::npos)
      link.remove_suffix(1);
    while (emphasis && !link.empty() && link.back() == before)
      link.remove_suffix(1);
    if (link.size() == was) break;
  }
  std::string out;
  for (std::size_t i = 0; i < link.size();) {
    if (link.substr(i, 5) == "&amp;") {
      out += '&';
      i += 5;
    } else {
      out += link[i++];
    }
  }
  return out;
}

// Where the link of a "://" hit starts: the letters before it, cut to a known scheme when the
// run is longer and ends with one.
std::size_t scheme_start(std::string_view lower, std::size_t hit) {
  std::size_t start = hit;
  while (start > 0 && ascii_alpha(lower[start - 1]))
    --start;
  const std::string_view run = lower.substr(start, hit - start);
  // For the run "seehttp" the link starts at hit - 4. A run ending with none of these is kept
  // whole, and keep decides on it.
  for (const std::string_view scheme : {"https", "http", "ftps", "ftp"}) {
    if (run.size() > scheme.size() && run.ends_with(scheme)) return hit - scheme.size();
  }
  return start;
}

struct Found {
  std::string link;
  std::string key;
};

// A candidate kept as a link, with the key it is deduplicated by.
std::optional<Found> keep(std::string candidate, bool magnet) {
  if (magnet) {
    if (!ascii_lower(kiln_text::trim_ascii(candidate)).starts_with("magnet:?")) return std::nullopt;
    const auto hash = magnet_hash(candidate);
    if (!hash) return std::nullopt;
    // magnet_hash returns lower case, so magnets differing in hash case or other parameters share
    // a key.
    return Found{std::move(candidate), "magnet:" + *hash};
  }
  const auto parsed = jvr_engine::url::Url::parse(candidate);
  if (!parsed || !jvr_engine::download::supported(*parsed) || parsed->host().empty()) {
    return std::nullopt;
  }
  // The key drops the fragment, so addresses that differ only there count as one, and scan_links
  // keeps the first.
  return Found{parsed->str(), parsed->with_fragment(std::nullopt).str()};
}

std::vector<Imported> scan_links(std::string_view text) {
  const std::string lower = ascii_lower(text);
  std::vector<Imported> rows;
  std::unordered_set<std::string> seen;
  std::size_t pos = 0;
  std::size_t next_sep = lower.find("://"), next_magnet = lower.find("magnet:?");
  while (next_sep != std::string::npos || next_magnet != std::string::npos) {
    // npos is the largest size_t, so a search that has run out loses this comparison.
    const bool magnet = next_magnet < next_sep;
    const std::size_t hit = magnet ? next_magnet : next_sep;
    const std::size_t start = magnet ? hit : scheme_start(lower, hit);
    const std::size_t end = scan_end(text, start);
    const char before = start > 0 ? text[start - 1] : '\0';
    auto found = keep(trimmed_link(text.substr(start, end - start), before), magnet);
    if (found && seen.insert(found->key).second) rows.push_back(Imported{std::move(found->link)});
    // Going on from the link's end keeps an address inside another's query from becoming its own
    // row.
    pos = std::max(end, hit + 3);
    if (next_sep != std::string::npos && next_sep < pos) next_sep = lower.find("://", pos);
    if (next_magnet != std::string::npos && next_magnet < pos) {
      next_magnet = lower.find("magnet:?", pos);
    }
  }
  return rows;
}

}  // namespace

std::optional<std::string> magnet_hash(std::string_view text) {
  const std::string lower = ascii_lower(text);
  if (!lower.starts_with("magnet:?")) return std::nullopt;
  std::string_view rest = std::string_view(lower).substr(8);
  constexpr std::string_view kTopic = "xt=urn:btih:";
  for (;;) {
    const auto amp = rest.find('&');
    // The last part has no "&" after it: `amp` is npos and substr takes the rest. In
    // "magnet:?dn=x&xt=urn:btih:ABC" the first part is passed over and the result is "abc".
    const std::string_view part = rest.substr(0, amp);
    if (part.starts_with(kTopic) && part.size() > kTopic.size()) {
      return std::string(part.substr(kTopic.size()));
    }
    if (amp == std::string_view::npos) return std::nullopt;
    rest.remove_prefix(amp + 1);
  }
}

std::vector<Imported> import(std::string_view text) {
  // With the mark left on, a "<" on the first line would not match and its entry would be lost.
  if (text.starts_with("\xEF\xBB\xBF")) text.remove_prefix(3);
  auto rows = ef2_entries(text);
  // One accepted entry is enough to skip the scan, so links outside the entries are then not
  // imported.
  if (!rows.empty()) return rows;
  return scan_links(text);
}

}  // namespace skerrydownloadmanager::transfer

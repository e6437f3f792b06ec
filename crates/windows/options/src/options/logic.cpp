// The options window's rules that need no window: tab rows, page order, folder texts, the
// number boxes and the site lists of its small windows.
#include <unicode/uchar.h>
#include <unicode/utf8.h>

#include <algorithm>
#include <cmath>
#include <numeric>

#include "kiln_i18n/fill.hpp"
#include "kiln_text/ascii.hpp"
#include "skerrydownloadmanager/i18n/i18n.hpp"
#include "skerrydownloadmanager/i18n/numbers.hpp"
#include "skerrydownloadmanager/options/options.hpp"
#include "skerrydownloadmanager/winui/number.hpp"
#include "skerrydownloadmanager/winui/rows.hpp"

namespace skerrydownloadmanager::options {
namespace {

// ASCII blanks only. A no-break space stays inside its word, and site_word then refuses that word.
constexpr std::string_view kBlanks = " \t\r\n\f\v";

// The result is a view into s and lives no longer than it. Text of blanks alone returns early,
// because the subtraction below needs at least one other character.
std::string_view trimmed(std::string_view s) {
  const auto first = s.find_first_not_of(kBlanks);
  if (first == std::string_view::npos) return {};
  return s.substr(first, s.find_last_not_of(kBlanks) - first + 1);
}

// Returns views into text, so text has to outlive them. Runs of blanks never produce an empty
// word.
std::vector<std::string_view> words_of(std::string_view text) {
  std::vector<std::string_view> words;
  std::size_t at = 0;
  while ((at = text.find_first_not_of(kBlanks, at)) != std::string_view::npos) {
    // The last word has no blank after it, so find_first_of gives npos; min turns that into the
    // end of the text.
    const std::size_t end = std::min(text.find_first_of(kBlanks, at), text.size());
    words.push_back(text.substr(at, end - at));
    at = end;
  }
  return words;
}

// Letters and digits of any script, and the characters of host and path patterns.
bool site_word(std::string_view word) {
  // Counts bytes, not characters, so a word in a script with multi-byte letters reaches the limit
  // of 253 sooner.
  if (word.size() >= 254) return false;
  const auto* s = reinterpret_cast<const std::uint8_t*>(word.data());
  const auto n = static_cast<std::int32_t>(word.size());
  for (std::int32_t i = 0; i < n;) {
    UChar32 c = 0;
    // U8_NEXT moves i past the character itself, which is why the loop has no increment, and it
    // sets c negative on malformed UTF-8.
    U8_NEXT(s, i, n, c);
    if (c < 0) return false;
    // The range test has to come before the cast: U+012A cut down to one byte would be 0x2A, an
    // asterisk, and would pass as a pattern character.
    if (c < 0x80 && std::string_view("*-./:[]_").find(char(c)) != std::string_view::npos) continue;
    if (!u_isalpha(c) && !u_isdigit(c)) return false;
  }
  return true;
}

// A number too large for 32 bits gives none instead of wrapping, so 5000000000 ends up as the
// caller's default and not as some small remainder.
std::optional<std::uint32_t> whole32(std::string_view text) {
  const auto v = winui::parse_number(text);
  if (!v || *v > std::numeric_limits<std::uint32_t>::max()) return std::nullopt;
  return static_cast<std::uint32_t>(*v);
}

}  // namespace

// Spreads six tabs from the first one's left edge to the last one's right edge; a label without a
// measured width counts as 0. With 605 to fill and natural widths adding up to 540, spare is
// floor(65 / 6) = 10: five tabs get 10 extra and the last one takes the remaining 15. When spare
// is negative, tabs are held to cap instead.
TabRow tab_row_for(const TabRow& specs, std::span<const float> widths) {
  const float a = specs.front().left, b = specs.back().right;
  std::array<float, 6> w{}, natural{};
  for (std::size_t i = 0; i < 6; ++i) {
    w[i] = std::ceil(i < widths.size() ? widths[i] : 0.f);
    natural[i] = w[i] + 16;
  }
  const float spare =
      std::floor((b - a - std::accumulate(natural.begin(), natural.end(), 0.f)) / 6);
  const float cap = winui::width_cap(natural, b - a);
  TabRow out = specs;
  float left = a;
  for (std::size_t i = 0; i < 6; ++i) {
    // The last tab always ends at b, so what the rounding leaves over goes to it and no gap shows
    // at the right.
    float right = b;
    if (i < 5)
      right = spare >= 0 ? left + natural[i] + spare
                         : left + (std::isfinite(cap) ? std::min(natural[i], cap) : natural[i]);
    out[i].left = left;
    out[i].right = right;
    out[i].label_x = left + std::floor((right - left - w[i]) / 2);
    left = right;
  }
  return out;
}

// Only the sign of step counts, and 0 goes back. A page missing from kKeyOrder is treated as the
// first.
std::uint64_t next_page(std::uint64_t page, int step) {
  const auto it = std::ranges::find(kKeyOrder, page);
  const std::size_t at = it == kKeyOrder.end() ? 0 : std::size_t(it - kKeyOrder.begin());
  const std::size_t n = kKeyOrder.size();
  // Going back adds n - 1 instead of subtracting 1, since the index is unsigned. With n = 6 and at
  // = 0 that is (0 + 6 + 5) % 6 = 5, the last page.
  return kKeyOrder[(at + n + std::size_t(step > 0 ? 1 : n - 1)) % n];
}

std::string display_dir(const std::filesystem::path& path) {
  std::string text = path.string();
  if (!text.ends_with('/')) text += '/';
  return text;
}

// Only the connections are brought into range on the way to their box: a stored 200 shows as 32,
// or as 128 with many_connections on.
Numbers numbers_of(const settings::Settings& s) {
  const std::uint32_t cap = s.many_connections ? 128 : 32;
  return Numbers{std::to_string(std::clamp<std::uint32_t>(s.max_connections, 1, cap)),
                 std::to_string(s.limits_mb), std::to_string(s.capture_min_kb),
                 std::to_string(s.limits_hours), std::to_string(s.remote_port)};
}

// Text that is no number or lies outside 1024 to 65535 keeps old_port, so both "80" and an empty
// box change nothing.
std::uint16_t port_of(std::string_view text, std::uint16_t old_port) {
  const auto v = winui::parse_number(trimmed(text));
  if (!v || *v < 1024 || *v > 65535) return old_port;
  return static_cast<std::uint16_t>(*v);
}

// The way back from numbers_of. many_connections has to be up to date in s before the call,
// because the cap is taken from it.
void read_numbers(const Numbers& texts, std::uint16_t old_port, settings::Settings& s) {
  const std::uint32_t cap = s.many_connections ? 128 : 32;
  s.max_connections = std::clamp<std::uint32_t>(whole32(texts.connections).value_or(8), 1, cap);
  // An unreadable box and a zero differ: empty text becomes the default of 200, while "0" is
  // raised to 1.
  s.limits_mb = std::max<std::uint32_t>(whole32(texts.limits_mb).value_or(200), 1);
  s.capture_min_kb = winui::parse_number(texts.capture_min_kb).value_or(0);
  s.limits_hours = std::max<std::uint32_t>(whole32(texts.limits_hours).value_or(5), 1);
  s.remote_port = port_of(texts.remote_port, old_port);
}

std::vector<std::string> address_lines(std::string_view text) {
  std::vector<std::string> lines;
  std::size_t at = 0;
  while (at <= text.size()) {
    const std::size_t end = std::min(text.find('\n', at), text.size());
    std::string_view line = text.substr(at, end - at);
    if (line.ends_with('\r')) line.remove_suffix(1);
    if (const std::string_view t = trimmed(line); !t.empty()) lines.emplace_back(t);
    // After the last line this puts at one past the size, which ends the loop.
    at = end + 1;
  }
  return lines;
}

std::pair<std::string, std::size_t> import_sites(std::string_view sites, std::string_view file) {
  std::vector<std::string_view> list = words_of(sites);
  std::vector<std::string_view> read = words_of(file);
  // The limit applies before the filter, so refused and repeated words use it up too. It also
  // bounds the search through the list made for each word.
  if (read.size() > 5000) read.resize(5000);
  std::size_t added = 0;
  for (const std::string_view word : read) {
    if (!site_word(word)) continue;
    if (std::ranges::any_of(list,
                            [&](std::string_view w) { return kiln_text::same_ascii(w, word); }))
      continue;
    // Added words join the list being searched, so a repeat later in the same file is found as
    // well.
    list.push_back(word);
    ++added;
  }
  std::string joined;
  for (const std::string_view w : list) {
    if (!joined.empty()) joined += ' ';
    joined += w;
  }
  return {std::move(joined), added};
}

std::string single_spaced(std::string_view sites) {
  std::string out;
  for (const std::string_view w : words_of(sites)) {
    if (!out.empty()) out += ' ';
    out += w;
  }
  return out;
}

std::string address_text(std::span<const std::string> addresses) {
  std::string out;
  for (const std::string& a : addresses) {
    if (!out.empty()) out += '\n';
    out += a;
  }
  return out;
}

// Each word ends with a line break, the last one included. import_sites can read the result back,
// since words_of splits at line breaks too.
std::string export_sites(std::string_view sites) {
  std::string out;
  for (const std::string_view w : words_of(sites)) {
    out += w;
    out += '\n';
  }
  return out;
}

std::optional<std::pair<std::string, std::string>> proxy_host_port(std::string_view proxy) {
  if (const auto scheme = proxy.find("://"); scheme != std::string_view::npos)
    proxy.remove_prefix(scheme + 3);
  proxy = proxy.substr(0, proxy.find('/'));
  // The last @ is the one that counts, so one inside the user part doesn't end up in the host.
  if (const auto at = proxy.rfind('@'); at != std::string_view::npos) proxy.remove_prefix(at + 1);
  // A bracketed IPv6 address without a port has colons but no port.
  const auto colon = proxy.rfind(':');
  // "[::1]" gives none, while "[::1]:8080" gives "[::1]" and "8080", with the brackets kept.
  if (colon == std::string_view::npos || proxy.ends_with(']')) return std::nullopt;
  const std::string_view host = proxy.substr(0, colon), port = proxy.substr(colon + 1);
  if (host.empty() || port.empty()) return std::nullopt;
  return std::pair{std::string(host), std::string(port)};
}

std::string masked(std::string_view password) {
  // UTF-8 continuation bytes belong to the character before them.
  const auto n = std::ranges::count_if(
      password, [](char c) { return (static_cast<unsigned char>(c) & 0xc0) != 0x80; });
  return std::string(std::size_t(n), '*');
}

// A host with a saved limit is left out, so the user's own entry isn't shown twice; the others
// keep the order of learned.
std::vector<std::pair<std::string, std::string>> learned_rows(
    std::span<const std::pair<std::string, std::uint32_t>> saved,
    std::span<const std::pair<std::string, std::uint32_t>> learned) {
  std::vector<std::pair<std::string, std::string>> rows;
  for (const auto& [host, limit] : learned) {
    if (std::ranges::any_of(saved,
                            [&](const auto& s) { return kiln_text::same_ascii(s.first, host); }))
      continue;
    rows.emplace_back(host, kiln_i18n::fill(i18n::t("{n} (auto)"), {{"n", i18n::integer(limit)}}));
  }
  return rows;
}

}  // namespace skerrydownloadmanager::options

// The episode a title names and the episode filter of a rule.
#define PCRE2_CODE_UNIT_WIDTH 8
#include <pcre2.h>

#include <charconv>
#include <memory>

#include "kiln_text/space.hpp"
#include "skerrydownloadmanager/rss/rules.hpp"

namespace skerrydownloadmanager::rss {
namespace {

// Turns text into season and episode numbers from two sides: a title's mark through one compiled
// pattern, and a filter's items by splitting at ";", "x" and "-". Both sides hand their digits to
// the same strict decimal reader. Keys are built from the numbers, not the text, so S01E02 and
// 1x02 share the key S1E2. The compiled pattern is the only state kept between calls.
constexpr std::string_view kEpisodePattern =
    R"((?i)(?:\bS(\d{1,4})[ ._-]?E(\d{1,4})|\b(\d{1,2})x(\d{1,3})\b))";

struct CodeFree {
  void operator()(pcre2_code* code) const { pcre2_code_free(code); }
};
struct DataFree {
  void operator()(pcre2_match_data* data) const { pcre2_match_data_free(data); }
};

// Compiled once; \b and \d follow Unicode as the pattern is written.
const pcre2_code* episode_code() {
  // A function-local static is initialised once even when threads race for it. A failed compile
  // leaves null, and then no title names an episode.
  static const std::unique_ptr<pcre2_code, CodeFree> code = [] {
    int error = 0;
    PCRE2_SIZE offset = 0;
    return std::unique_ptr<pcre2_code, CodeFree>(
        pcre2_compile(reinterpret_cast<PCRE2_SPTR>(kEpisodePattern.data()), kEpisodePattern.size(),
                      PCRE2_UTF | PCRE2_UCP, &error, &offset, nullptr));
  }();
  return code.get();
}

// Plain ASCII decimal within 32 bits, an optional "+" first.
std::optional<std::uint32_t> number(std::string_view text, bool plus) {
  if (plus && text.starts_with('+')) text.remove_prefix(1);
  if (text.empty()) return std::nullopt;
  std::uint32_t value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  // The end check refuses trailing characters such as "12a", and from_chars reports a value above
  // 32 bits as an error. Digits outside ASCII, which \d accepts here, fail too.
  if (error != std::errc{} || end != text.data() + text.size()) return std::nullopt;
  return value;
}

}  // namespace

std::optional<Episode> episode(std::string_view title) {
  const pcre2_code* code = episode_code();
  if (!code) return std::nullopt;
  // Match data is written during a match, so each call makes its own and only the constant pattern
  // is shared.
  const std::unique_ptr<pcre2_match_data, DataFree> data(
      pcre2_match_data_create_from_pattern(code, nullptr));
  // A title that is not well-formed UTF-8 names no episode.
  const int found = pcre2_match(code, reinterpret_cast<PCRE2_SPTR>(title.data()), title.size(), 0,
                                0, data.get(), nullptr);
  if (found < 0) return std::nullopt;
  const PCRE2_SIZE* spans = pcre2_get_ovector_pointer(data.get());
  const auto group = [&](int n) -> std::optional<std::string_view> {
    // A match returns the highest group set plus one: S01E02 gives 3, so groups 3 and 4 lie past
    // the end. 1x02 gives 5, with groups 1 and 2 unset.
    if (n >= found || spans[2 * n] == PCRE2_UNSET) return std::nullopt;
    return title.substr(spans[2 * n], spans[2 * n + 1] - spans[2 * n]);
  };
  for (const int first : {1, 3}) {
    const auto season = group(first);
    const auto number_text = group(first + 1);
    if (!season || !number_text) continue;
    const auto s = number(*season, false);
    const auto e = number(*number_text, false);
    if (s && e) return Episode{*s, *e};
    return std::nullopt;
  }
  return std::nullopt;
}

std::string episode_key(std::uint32_t season, std::uint32_t number) {
  return "S" + std::to_string(season) + "E" + std::to_string(number);
}

std::expected<std::vector<Range>, std::string> parse_episodes(std::string_view text) {
  std::vector<Range> out;
  std::size_t start = 0;
  // With "<=" and the step past each ";", empty text runs once and yields an empty list. Blank
  // items are skipped.
  while (start <= text.size()) {
    const std::size_t end = std::min(text.find(';', start), text.size());
    const std::string_view part = kiln_text::trim_unicode(text.substr(start, end - start));
    start = end + 1;
    if (part.empty()) continue;
    const auto bad = [&] { return std::unexpected("not an episode filter: " + std::string(part)); };
    const std::size_t x = part.find_first_of("xX");
    const std::string_view season_text =
        kiln_text::trim_unicode(x == std::string_view::npos ? part : part.substr(0, x));
    // A season alone stands for all its episodes and the later seasons: "2" reads as "2x1-" and
    // gives {2, 1, none}.
    const std::string_view episode_text =
        x == std::string_view::npos ? "1-" : kiln_text::trim_unicode(part.substr(x + 1));
    const auto season = number(season_text, true);
    if (!season) return bad();
    const std::size_t dash = episode_text.find('-');
    if (dash == std::string_view::npos) {
      const auto e = number(episode_text, true);
      if (!e) return bad();
      // "2x5" becomes the closed range {2, 5, 5}.
      out.push_back({*season, *e, *e});
      continue;
    }
    const auto a = number(kiln_text::trim_unicode(episode_text.substr(0, dash)), true);
    const std::string_view rest = kiln_text::trim_unicode(episode_text.substr(dash + 1));
    if (!a) return bad();
    if (rest.empty()) {
      out.push_back({*season, *a, std::nullopt});
      continue;
    }
    const auto b = number(rest, true);
    // "2x8-5" is refused, so a closed range has last at or above first.
    if (!b || *b < *a) return bad();
    out.push_back({*season, *a, *b});
  }
  return out;
}

bool episodes_ok(std::string_view text) {
  return parse_episodes(text).has_value();
}

}  // namespace skerrydownloadmanager::rss

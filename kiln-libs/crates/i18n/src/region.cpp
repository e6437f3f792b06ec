/*
 * Works out number-format settings, a Region, from a locale name or from the system.
 * Region::from_tag sends C and POSIX names to fixed settings and others through parse_tag, whose
 * Tag is written back as a BCP 47 string. read_system starts from that result and lets
 * single-character separators in the system facts replace its own. Region::system gathers the
 * facts from the environment once and keeps the answer for the life of the process.
 */
#include "kiln_i18n/region.hpp"

#include <cstdlib>

#include "kiln_text/ascii.hpp"
#include "text.hpp"
#include "utf8.hpp"

namespace kiln_i18n::region {
namespace {

Region c_region() {
  Region r;
  r.decimal = ".";
  r.group.kind = Group::Kind::None;
  return r;
}

std::vector<std::string_view> subtags_of(std::string_view s) {
  std::vector<std::string_view> out;
  std::size_t start = 0;
  // The loop ends because start moves past the size after the last piece. de__CH gives de and CH,
  // the empty piece being dropped.
  while (start <= s.size()) {
    std::size_t end = s.find_first_of("-_", start);
    if (end == std::string_view::npos) end = s.size();
    if (end > start) out.push_back(s.substr(start, end - start));
    start = end + 1;
  }
  return out;
}

// At most the first `n` characters of a text.
std::string_view first_chars(std::string_view s, std::size_t n) {
  std::size_t pos = 0;
  for (std::size_t i = 0; i < n && pos < s.size(); ++i)
    utf8::next(s, pos);
  return s.substr(0, pos);
}

// Counts code points, not bytes, so a separator such as U+00A0 counts as one though it takes two
// bytes.
std::size_t char_count(std::string_view s) {
  std::size_t pos = 0;
  std::size_t n = 0;
  while (pos < s.size()) {
    utf8::next(s, pos);
    ++n;
  }
  return n;
}

std::string env(const char* name) {
  const char* v = std::getenv(name);
  return v != nullptr ? std::string(v) : std::string();
}

}  // namespace

std::string Tag::bcp47() const {
  std::string out = language;
  if (script) out += "-" + *script;
  if (region) out += "-" + *region;
  if (numbering) out += "-u-nu-" + *numbering;
  return out;
}

bool is_c_locale(std::string_view name) {
  const auto head = kiln_text::trim_ascii(name.substr(0, name.find_first_of("@.")));
  return kiln_text::same_ascii(head, "c") || kiln_text::same_ascii(head, "posix");
}

std::optional<Tag> parse_tag(std::string_view name) {
  // Cutting by characters keeps a UTF-8 sequence whole. The modifier comes off before the
  // encoding: sr_RS.UTF-8@latin leaves latin and sr_RS.
  name = first_chars(name, 64);
  std::string_view modifier;
  if (const auto at = name.find('@'); at != std::string_view::npos) {
    modifier = name.substr(at + 1);
    name = name.substr(0, at);
  }
  name = kiln_text::trim_ascii(name.substr(0, name.find('.')));
  const auto subtags = subtags_of(name);
  if (subtags.empty() || subtags[0].size() < 2 || subtags[0].size() > 3 ||
      !text::all_alpha(subtags[0])) {
    return std::nullopt;
  }
  Tag tag;
  tag.language = kiln_text::ascii_lower(subtags[0]);
  std::vector<std::pair<std::string, std::string>> keywords;
  for (std::size_t i = 1; i < subtags.size(); ++i) {
    const auto s = subtags[i];
    if (s.size() == 1) {
      // Another single-character subtag, such as x, ends the reading, so nothing after it is taken
      // for a script or region.
      if (s != "u" && s != "U") break;
      std::optional<std::string> key;
      // Only the first value after a key is kept, and a longer subtag before the first key is
      // skipped. In de-u-nu-latn the pair is nu and latn.
      bool valued = false;
      std::size_t j = i + 1;
      for (; j < subtags.size() && subtags[j].size() != 1; ++j) {
        if (subtags[j].size() == 2) {
          key = kiln_text::ascii_lower(subtags[j]);
          valued = false;
        } else if (key && !valued) {
          keywords.emplace_back(*key, kiln_text::ascii_lower(subtags[j]));
          valued = true;
        }
      }
      i = j - 1;  // a single-character subtag after the extension is read next
      continue;
    }
    // A script counts only before the region, and the first of each wins.
    if (s.size() == 4 && text::all_alpha(s) && !tag.script && !tag.region) {
      std::string script = kiln_text::ascii_lower(s);
      script[0] = kiln_text::ascii_upper(script[0]);
      tag.script = script;
    } else if (((s.size() == 2 && text::all_alpha(s)) || (s.size() == 3 && text::all_digit(s))) &&
               !tag.region) {
      tag.region = kiln_text::ascii_upper(s);
    }
  }
  for (const auto item : text::split_nonempty(modifier, ';')) {
    if (const auto eq = item.find('='); eq != std::string_view::npos) {
      keywords.emplace_back(kiln_text::ascii_lower(kiln_text::trim_ascii(item.substr(0, eq))),
                            kiln_text::ascii_lower(kiln_text::trim_ascii(item.substr(eq + 1))));
    } else if (kiln_text::same_ascii(item, "latin")) {
      tag.script = "Latn";
    } else if (kiln_text::same_ascii(item, "cyrillic")) {
      tag.script = "Cyrl";
    }
  }
  // Later pairs overwrite earlier ones, and those from the modifier were added last.
  // en-GB-u-rg-uszzzz gives region US; a value that does not end in zzzz after its two letters is
  // ignored.
  for (const auto& [key, value] : keywords) {
    if ((key == "nu" || key == "numbers") && value.size() >= 3 && value.size() <= 8 &&
        text::all_alnum(value)) {
      tag.numbering = value;
    } else if (key == "rg" && value.size() == 6 && text::all_alpha(value.substr(0, 2)) &&
               value.substr(2) == "zzzz") {
      tag.region = kiln_text::ascii_upper(value.substr(0, 2));
    }
  }
  // Comes after the keywords, so that en-u-rg-gbzzzz stays GB.
  if (!tag.region && tag.language == "en") tag.region = "US";
  return tag;
}

Region Region::from_tag(std::string_view name) {
  if (is_c_locale(first_chars(name, 64))) return c_region();
  const auto tag = parse_tag(name);
  // An empty name also ends here, as when the facts hold neither a locale name nor a preferred
  // language.
  if (!tag) return Region{};
  Region r;
  r.tag = tag->bcp47();
  return r;
}

Region read_system(const SystemFacts& facts) {
  std::string name;
  if (facts.settings_open && facts.locale_name) {
    name = *facts.locale_name;
  } else if (!facts.preferred.empty()) {
    name = facts.preferred.front();
  }
  Region r = Region::from_tag(name);
  // Without open settings the separators in the facts are not used.
  if (!facts.settings_open) return r;
  if (facts.decimal && char_count(*facts.decimal) == 1) r.decimal = *facts.decimal;
  // Empty means no grouping; more than one character is ignored and the grouping from the tag
  // stays.
  if (facts.thousand) {
    if (facts.thousand->empty()) {
      r.group = {Group::Kind::None, {}};
    } else if (char_count(*facts.thousand) == 1) {
      r.group = {Group::Kind::Given, *facts.thousand};
    }
  }
  return r;
}

SystemFacts system_facts() {
  SystemFacts facts;
  // In POSIX order of precedence; an empty variable counts as unset.
  for (const char* name : {"LC_ALL", "LC_NUMERIC", "LANG"}) {
    std::string value = env(name);
    if (!value.empty()) {
      facts.settings_open = true;
      facts.locale_name = std::move(value);
      break;
    }
  }
  return facts;
}

Region Region::system() {
  static const Region kSystem = read_system(system_facts());
  return kSystem;
}

}  // namespace kiln_i18n::region

/*
 * Lists the catalog codes to try for a language tag, in order of preference. candidates normalises
 * the tag, folds an @ modifier into the subtags, adds a script where the region implies one, and
 * then shortens the code step by step. Codes that would bring in text of another script are
 * removed, and Chinese and Portuguese can get an extra fallback.
 */
#include "kiln_i18n/tags.hpp"

#include <algorithm>

#include "kiln_i18n/scripts.hpp"
#include "kiln_text/ascii.hpp"
#include "text.hpp"

namespace kiln_i18n {
namespace {

std::string join(const std::vector<std::string>& parts, std::size_t count) {
  std::string out;
  for (std::size_t i = 0; i < count; ++i) {
    if (i > 0) out += '-';
    out += parts[i];
  }
  return out;
}

// The script a two-letter language is written in unless a subtag says otherwise, for the
// languages whose other scripts have catalogs of their own.
std::string_view usual_script(std::string_view language) {
  struct Row {
    std::string_view script;
    std::string_view languages;
  };
  static constexpr Row kRows[] = {
      {"cyrl", "be kk ky mn sr tg"}, {"hans", "zh"}, {"latn", "az bs ha ku ms uz"},
      {"arab", "ks sd ug"},          {"guru", "pa"},
  };
  for (const auto& row : kRows) {
    for (const auto lang : text::split_nonempty(row.languages, ' ')) {
      if (lang == language) return row.script;
    }
  }
  // Empty means no usual script is listed, and candidates then removes nothing.
  return {};
}

bool has_part(std::string_view code, std::string_view part) {
  for (const auto p : text::split_nonempty(code, '-')) {
    if (p == part) return true;
  }
  return false;
}

}  // namespace

bool is_region(std::string_view subtag) {
  return (subtag.size() == 2 && text::all_alpha(subtag)) ||
         (subtag.size() == 3 && text::all_digit(subtag));
}

std::vector<std::string> candidates(std::string_view tag) {
  const std::string lower = kiln_text::ascii_lower(kiln_text::trim_ascii(tag));
  std::string head = lower.substr(0, lower.find_first_of(".@"));
  std::replace(head.begin(), head.end(), '_', '-');
  std::vector<std::string> subtags;
  for (const auto s : text::split_nonempty(head, '-'))
    subtags.emplace_back(s);
  if (subtags.empty()) return {};

  if (const auto at = lower.find('@'); at != std::string::npos) {
    const std::string_view modifier = std::string_view(lower).substr(at + 1);
    if (modifier == "cyrillic") subtags.insert(subtags.begin() + 1, "cyrl");
    if (modifier == "latin") subtags.insert(subtags.begin() + 1, "latn");
  }
  // Taken after the inserts, which can move the elements and leave an earlier reference dangling.
  const std::string& language = subtags[0];

  std::string script;
  if (subtags.size() >= 2 && subtags[1].size() == 4 && text::all_alpha(subtags[1])) {
    script = subtags[1];
  } else if (language != "zh" && subtags.size() >= 2 && is_region(subtags[1])) {
    // uz-AF gives uz-af, uz-arab-af, uz-arab. The recursion goes one level deep, because the
    // second subtag is then a four-letter script and this branch is not reached again.
    if (const auto implied = scripts::region_script(language, subtags[1])) {
      std::vector<std::string> out{join(subtags, subtags.size())};
      auto with_script = subtags;
      with_script.insert(with_script.begin() + 1, std::string(*implied));
      const auto rest = candidates(join(with_script, with_script.size()));
      out.insert(out.end(), rest.begin(), rest.end());
      return out;
    }
  }

  std::vector<std::string> list;
  // Stops at one subtag, so the list has at least the language: sr-latn-rs gives sr-latn-rs,
  // sr-latn, sr.
  for (std::size_t k = subtags.size(); k >= 1; --k)
    list.push_back(join(subtags, k));

  if (!script.empty() && language.size() == 2) {
    const auto usual = usual_script(language);
    // The bare language stands for its usual script, so for sr-latn-rs the entry sr goes, as its
    // usual script is cyrl. The full tag names the script, so at least one entry stays.
    if (!usual.empty() && usual != script) {
      std::erase_if(list, [&](const std::string& c) { return !has_part(c, script); });
    }
  }
  if (language.size() == 2 && language == "zh") {
    const bool named = std::any_of(subtags.begin(), subtags.end(),
                                   [](const std::string& s) { return s == "hans" || s == "hant"; });
    if (!named) {
      bool traditional = false;
      for (std::size_t i = 1; i < subtags.size(); ++i) {
        traditional = traditional ||
                      (is_region(subtags[i]) && scripts::region_script("zh", subtags[i]) == "hant");
      }
      // zh-TW becomes zh-tw, zh-hant, zh, and bare zh becomes zh-hans, zh. Inserting before the
      // last entry puts the extra code ahead of plain zh.
      const std::string extra = traditional ? "zh-hant" : "zh-hans";
      list.insert(list.empty() ? list.begin() : list.end() - 1, extra);
    }
  }
  // pt-PT ends as pt-pt, pt, pt-br; pt-BR already has the code and gets no second copy.
  if (language == "pt" && std::find(list.begin(), list.end(), "pt-br") == list.end()) {
    list.push_back("pt-br");
  }
  return list;
}

}  // namespace kiln_i18n

/*
 * Finds the scripts a language tag implies, and from them whether its text runs right to left.
 * rtl_tag normalises the tag, then tries three sources in turn: an explicit script, the script
 * that kRegions gives for language and region, and the default for the language. The lookups
 * compare exact text, so callers pass lowercase subtags. Returned spans point at the constant
 * arrays here, which live as long as the program.
 */
#include "kiln_i18n/scripts.hpp"

#include <array>
#include <string>
#include <vector>

#include "kiln_i18n/tags.hpp"
#include "kiln_text/ascii.hpp"
#include "text.hpp"

namespace kiln_i18n::scripts {
namespace {

using S = Script;

// The span only refers to its array, so a row must name one with static lifetime, not a temporary.
struct SubtagRow {
  std::string_view subtag;
  std::span<const Script> scripts;
};

constexpr std::array kArab{S::Arab};
constexpr std::array kArmn{S::Armn};
constexpr std::array kBeng{S::Beng};
constexpr std::array kCyrl{S::Cyrl};
constexpr std::array kDeva{S::Deva};
constexpr std::array kEthi{S::Ethi};
constexpr std::array kGeor{S::Geor};
constexpr std::array kGrek{S::Grek};
constexpr std::array kGujr{S::Gujr};
constexpr std::array kGuru{S::Guru};
constexpr std::array kHang{S::Hang};
constexpr std::array kHani{S::Hani};
constexpr std::array kHebr{S::Hebr};
constexpr std::array kKhmr{S::Khmr};
constexpr std::array kKnda{S::Knda};
constexpr std::array kLaoo{S::Laoo};
constexpr std::array kLatn{S::Latn};
constexpr std::array kMlym{S::Mlym};
constexpr std::array kMong{S::Mong};
constexpr std::array kMymr{S::Mymr};
constexpr std::array kOrya{S::Orya};
constexpr std::array kSinh{S::Sinh};
constexpr std::array kSyrc{S::Syrc};
constexpr std::array kTaml{S::Taml};
constexpr std::array kTelu{S::Telu};
constexpr std::array kThaa{S::Thaa};
constexpr std::array kThai{S::Thai};
constexpr std::array kTibt{S::Tibt};
// Order matters: rtl_tag takes the direction from the first script.
constexpr std::array kJpan{S::Hani, S::Hira, S::Kana};
constexpr std::array kKore{S::Hang, S::Hani};

// hans, hant and hani share one array, so the difference between them survives only in the subtag
// text, which candidates works with.
const SubtagRow kSubtags[] = {
    {"hans", kHani}, {"hant", kHani}, {"hani", kHani}, {"jpan", kJpan}, {"kore", kKore},
    {"arab", kArab}, {"armn", kArmn}, {"beng", kBeng}, {"cyrl", kCyrl}, {"deva", kDeva},
    {"ethi", kEthi}, {"geor", kGeor}, {"grek", kGrek}, {"gujr", kGujr}, {"guru", kGuru},
    {"hang", kHang}, {"hebr", kHebr}, {"khmr", kKhmr}, {"knda", kKnda}, {"laoo", kLaoo},
    {"latn", kLatn}, {"mlym", kMlym}, {"mong", kMong}, {"mymr", kMymr}, {"orya", kOrya},
    {"sinh", kSinh}, {"syrc", kSyrc}, {"taml", kTaml}, {"telu", kTelu}, {"thaa", kThaa},
    {"thai", kThai}, {"tibt", kTibt},
};

// Gives the script by language and region together: az alone falls to Latin, az-IR to Arabic and
// az-RU to Cyrillic.
struct RegionRow {
  std::string_view language;
  std::string_view regions;  // space-separated
  std::string_view script;
};

constexpr RegionRow kRegions[] = {
    {"az", "iq ir", "arab"},
    {"az", "ru", "cyrl"},
    {"ha", "cm sd", "arab"},
    {"kk", "af cn ir mn", "arab"},
    {"ku", "iq ir lb", "arab"},
    {"ku", "am az ge tm", "cyrl"},
    {"ky", "cn", "arab"},
    {"ky", "tr", "latn"},
    {"ms", "cc", "arab"},
    {"pa", "pk", "arab"},
    {"tg", "pk", "arab"},
    {"uz", "af", "arab"},
    {"uz", "cn", "cyrl"},
    {"ug", "kz mn", "cyrl"},
    {"sr", "me ro tr", "latn"},
    {"sd", "in", "deva"},
    {"zh", "au bn gb gf hk id mo pa pf ph sr th tw us vn", "hant"},
    {"yue", "cn", "hans"},
};

struct DefaultRow {
  std::string_view languages;  // space-separated
  std::span<const Script> scripts;
};

// A language missing here is taken as Latin by default_scripts.
const DefaultRow kDefaults[] = {
    {"ja", kJpan},
    {"ko", kKore},
    {"zh yue wuu", kHani},
    {"be bg ba ce cv kk ky mk mn ru sr tg tt uk sah", kCyrl},
    {"ar fa ks ps sd ug ur ckb", kArab},
    {"he yi", kHebr},
    {"syr", kSyrc},
    {"dv", kThaa},
    {"el", kGrek},
    {"ka", kGeor},
    {"hy", kArmn},
    {"am ti", kEthi},
    {"bo dz", kTibt},
    {"hi mr ne sa kok mai bho", kDeva},
    {"bn as mni", kBeng},
    {"pa", kGuru},
    {"gu", kGujr},
    {"or", kOrya},
    {"ta", kTaml},
    {"te", kTelu},
    {"kn", kKnda},
    {"ml", kMlym},
    {"si", kSinh},
    {"th", kThai},
    {"lo", kLaoo},
    {"km", kKhmr},
    {"my", kMymr},
};

// Matches whole words only. An empty word matches nothing, since the split drops empty parts.
bool in_list(std::string_view list, std::string_view word) {
  for (const auto item : text::split_nonempty(list, ' ')) {
    if (item == word) return true;
  }
  return false;
}

}  // namespace

std::span<const Script> subtag_scripts(std::string_view subtag) {
  for (const auto& row : kSubtags) {
    if (row.subtag == subtag) return row.scripts;
  }
  return {};
}

std::optional<std::string_view> region_script(std::string_view language, std::string_view region) {
  // The rows name two-letter regions, so a numeric one such as 419 has nothing to find.
  if (region.size() != 2) return std::nullopt;
  for (const auto& row : kRegions) {
    if (row.language == language && in_list(row.regions, region)) return row.script;
  }
  return std::nullopt;
}

std::span<const Script> default_scripts(std::string_view language) {
  for (const auto& row : kDefaults) {
    if (in_list(row.languages, language)) return row.scripts;
  }
  // Keeps the result from being empty, which lets rtl_tag read its front element.
  return kLatn;
}

bool rtl_tag(std::string_view code) {
  const std::string lower = kiln_text::ascii_lower(kiln_text::trim_ascii(code));
  std::string tag = lower.substr(0, lower.find_first_of(".@"));
  for (char& c : tag)
    c = c == '_' ? '-' : c;
  // The parts are views into tag, which must not change from here on. A leading separator
  // vanishes: -ar gives ar.
  const auto subtags = text::split_nonempty(tag, '-');
  const std::string_view language = subtags.empty() ? std::string_view{} : subtags[0];

  // A modifier is read first and beats a script subtag, because the loop below fills script only
  // while it is unset: sr_RS@latin is Latin.
  std::optional<std::string> script;
  if (const auto at = lower.find('@'); at != std::string::npos) {
    const std::string_view modifier = std::string_view(lower).substr(at + 1);
    if (modifier == "cyrillic") script = "cyrl";
    if (modifier == "latin") script = "latn";
  }
  std::optional<std::string_view> region;
  for (std::size_t i = 1; i < subtags.size(); ++i) {
    const auto s = subtags[i];
    if (s.size() == 4 && text::all_alpha(s)) {
      if (!script) script = std::string(s);
    } else if (is_region(s)) {
      region = s;
      // Later subtags are not read as a script, so ca-es-valencia stops at es.
      break;
    }
  }
  std::span<const Script> found;
  if (script) found = subtag_scripts(*script);
  // An unknown script does not end the search: for uz-Xxxx-AF, xxxx gives nothing, then uz with af
  // gives arab, so the result is true. ar-Latn is settled by latn and is false.
  if (found.empty() && region) {
    if (const auto implied = region_script(language, *region)) found = subtag_scripts(*implied);
  }
  if (found.empty()) found = default_scripts(language);
  return is_rtl(found.front());
}

}  // namespace kiln_i18n::scripts

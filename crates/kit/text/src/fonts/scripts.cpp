// Script choices: which East Asian font draws a character, which script fonts a language
// needs, and the sizes the toolkit's text takes from the theme.
#include <algorithm>

#include "code_range.hpp"
#include "jvr_toolkit/text/definitions.hpp"
#include "skerrydownloadmanager/i18n/i18n.hpp"
#include "skerrydownloadmanager/theme/current.hpp"
#include "skerrydownloadmanager/theme/fonts.hpp"

namespace skerrydownloadmanager::theme {
namespace {

// Both ends of a range belong to it.
bool in(char32_t c, std::initializer_list<CodeRange> ranges) {
  for (const CodeRange& r : ranges)
    if (c >= r.from && c <= r.to) return true;
  return false;
}

}  // namespace

const palette::Theme& font_theme() {
  return current();
}

// The order of the tests matters: the marks at U+302A lie inside a "han" range and those at U+3099
// inside a "japanese" one, so they must be turned away first.
std::optional<std::string_view> cjk_script(char32_t c) {
  // The combining marks inside the CJK symbols block belong to no script font.
  if (in(c, {{0x302A, 0x302F}, {0x3099, 0x309A}})) return std::nullopt;
  if (in(c, {{0x3040, 0x30FF}, {0x31F0, 0x31FF}, {0xFF66, 0xFF9D}})) return "japanese";
  if (in(c, {{0x3130, 0x318F}, {0xAC00, 0xD7A3}})) return "hangul";
  // Shared punctuation and full-width forms count as "han" as well: U+3001 gives "han", U+30A2
  // "japanese". The range ending at U+FF65 stops just before the half-width kana.
  if (in(c, {{0x2E80, 0x2FFF},
             {0x3000, 0x303F},
             {0x3100, 0x312F},
             {0x31A0, 0x31BF},
             {0x3200, 0x33FF},
             {0x3400, 0x4DBF},
             {0x4E00, 0x9FFF},
             {0xF900, 0xFAFF},
             {0xFE30, 0xFE4F},
             {0xFF00, 0xFF65},
             {0xFFE0, 0xFFE6},
             {0x20000, 0x3FFFF}}))
    return "han";
  return std::nullopt;
}

// Raises small text for CJK languages and never shrinks it: with a theme minimum of 12, size 11
// becomes 12 and 14 stays 14.
float font_size_for(std::string_view code, float size, const palette::Theme& theme) {
  if (!i18n::cjk_code(code)) return size;
  return std::max(size, theme.sizes[palette::Size::font_cjk]);
}

float font_size(float size) {
  return font_size_for(i18n::code(), size, font_theme());
}

// Row order is the order in which build() appends script fallbacks, and file order is the order of
// preference. The table is static, so the views needed_rows returns stay valid.
std::span<const ScriptRow> script_fonts() {
  static const std::vector<ScriptRow> rows = {
      {"han-sc", {"msyh.ttc"}, {"zh-hans"}},
      {"han-tc", {"msjh.ttc"}, {"zh-hant"}},
      {"japanese", {"YuGothM.ttc", "meiryo.ttc", "msgothic.ttc"}, {"ja"}},
      {"hangul", {"malgun.ttf"}, {"ko"}},
      {"indic",
       {"Nirmala.ttc", "Nirmala.ttf"},
       {"as", "bn", "gu", "hi", "kn", "kok", "ml", "mr", "ne", "or", "pa", "ta", "te"}},
      {"southeast-asian", {"LeelawUI.ttf"}, {"km", "lo", "th"}},
      {"ethiopic", {"ebrima.ttf"}, {"am"}},
      {"cherokee", {"gadugi.ttf"}, {"chr"}},
  };
  return rows;
}

// Results follow table order, so two languages with the same needs compare equal, which
// load_fonts_for relies on to skip a build. An unlisted code such as "en" gives an empty list.
std::vector<std::string_view> needed_rows(std::string_view code, bool all) {
  std::vector<std::string_view> out;
  for (const ScriptRow& row : script_fonts())
    if (all || std::ranges::find(row.languages, code) != row.languages.end())
      out.push_back(row.family);
  return out;
}

}  // namespace skerrydownloadmanager::theme

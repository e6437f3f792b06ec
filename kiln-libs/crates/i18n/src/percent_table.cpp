/*
 * Maps a language tag and a digit style to the text around a number written as a percentage.
 * percent_pattern looks for a row naming the whole tag, then drops the last subtag and looks
 * again, so a regional row wins over the row of its language. The digit style is part of the key
 * throughout, and the returned views point at string literals, so they outlive the call.
 */
#include "percent_table.hpp"

#include <string>

#include "text.hpp"

namespace kiln_i18n::format {
namespace {

#define NBSP "\u00A0"
#define NNBSP "\u202F"
#define LRM "\u200E"
#define ALM "\u061C"
#define ARABIC_PERCENT "\u066A"

struct Rows {
  bool ascii;
  std::string_view prefix;
  std::string_view suffix;
  std::string_view tags;  // space-separated
};

// A tag may stand in one row for each digit style: ar-SA gives U+066A with ASCII digits, and
// U+066A followed by U+061C with others.
constexpr Rows kRows[] = {
    {true, "", NBSP "%",
     "bas be br bua ca ce cs cv da de dsb dua dz en-AT en-DE en-DK en-FI en-NO en-SE es fi fo "
     "fr gl gsw hr hsb ht kl ksh lb lt mk nb nds nn no qu rn ro ru se sk sl smn sv tk tt zgh"},
    {true, "", "%",
     "de-CH de-LI es-419 es-AR es-BO es-BR es-BZ es-CL es-CO es-CR es-CU es-DO es-EC es-GT "
     "es-HN es-MX es-NI es-PA es-PE es-PR es-PY es-SV es-US es-UY es-VE fr-CH ku-Arab"},
    {true, "%", "", "ku tr"},
    {true, "%" NBSP, "", "blo eu"},
    {true, "", NNBSP "%", "oc"},
    {true, "", LRM "%" LRM, "ar"},
    {true, "", ARABIC_PERCENT, "ar-SA ar-SO bgn"},
    {false, "", ARABIC_PERCENT ALM,
     "ar-BH ar-DJ ar-EG ar-ER ar-IL ar-IQ ar-JO ar-KM ar-KW ar-LB ar-MR ar-OM ar-PS ar-QA "
     "ar-SA ar-SD ar-SO ar-SS ar-SY ar-TD ar-YE sd sdh"},
    {false, "", ARABIC_PERCENT, "az-Arab bgn fa ks lrc mzn pa-Arab ps uz-Arab"},
    {false, "", NBSP ARABIC_PERCENT, "ckb"},
    {false, "", NBSP "%", "dz"},
};

// The rest of a batch of sources compiled together must not see these.
#undef NBSP
#undef NNBSP
#undef LRM
#undef ALM
#undef ARABIC_PERCENT

const Rows* find_row(std::string_view tag, bool ascii) {
  for (const auto& row : kRows) {
    if (row.ascii != ascii) continue;
    for (const auto t : text::split_nonempty(row.tags, ' ')) {
      if (kiln_text::same_ascii(t, tag)) return &row;
    }
  }
  return nullptr;
}

}  // namespace

PercentPattern percent_pattern(std::string_view tag, bool ascii_digits) {
  while (true) {
    // With ASCII digits es-MX is found at once and gives a bare "%"; es-ES has no row, so es
    // supplies U+00A0 before the sign. en-US shrinks to en, which has no row and no dash, and
    // takes the plain "%".
    if (const Rows* row = find_row(tag, ascii_digits)) return {row->prefix, row->suffix};
    const auto dash = tag.rfind('-');
    if (dash == std::string_view::npos) return {"", "%"};
    tag = tag.substr(0, dash);
  }
}

}  // namespace kiln_i18n::format

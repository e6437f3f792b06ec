/*
 * Holds the fixed table of interface languages and finds a row by its code. The rows are
 * compile-time constants in static storage, so the span and the texts in a returned row stay valid
 * for the whole run, and reading them from several threads needs no lock. English stands first and
 * the other rows follow in the order of their codes; callers that walk the span see them in that
 * order.
 */
#include "skerrydownloadmanager/i18n/languages.hpp"

#include <algorithm>

#include "kiln_text/ascii.hpp"

namespace skerrydownloadmanager::i18n {
namespace {

// clang-format off
constexpr Info kLanguages[] = {
    {"en", "English", "English", "gb"},
    {"af", "Afrikaans", "Afrikaans", "za"},
    {"am", "Amharic", "አማርኛ", "et"},
    {"ar", "Arabic", "العربية", "sa"},
    {"as", "Assamese", "অসমীয়া", "in"},
    {"az", "Azerbaijani", "Azərbaycan", "az"},
    {"be", "Belarusian", "Беларуская", "by"},
    {"bg", "Bulgarian", "Български", "bg"},
    {"bn", "Bangla", "বাংলা", "bd"},
    {"bs", "Bosnian", "Bosanski", "ba"},
    {"ca", "Catalan", "Català", "es-ct"},
    {"ca-es-valencia", "Valencian", "Valencià", "es"},
    {"chr", "Cherokee", "ᏣᎳᎩ", "us"},
    {"cs", "Czech", "Čeština", "cz"},
    {"cy", "Welsh", "Cymraeg", "gb-wls"},
    {"da", "Danish", "Dansk", "dk"},
    {"de", "German", "Deutsch", "de"},
    {"el", "Greek", "Ελληνικά", "gr"},
    {"es", "Spanish (Spain)", "Español (España)", "es"},
    {"es-mx", "Spanish (Mexico)", "Español (México)", "mx"},
    {"et", "Estonian", "Eesti", "ee"},
    {"eu", "Basque", "Euskara", "es-pv"},
    {"fa", "Persian", "فارسی", "ir"},
    {"fi", "Finnish", "Suomi", "fi"},
    {"fil", "Filipino", "Filipino", "ph"},
    {"fr", "French (France)", "Français (France)", "fr"},
    {"fr-ca", "French (Canada)", "Français (Canada)", "ca"},
    {"ga", "Irish", "Gaeilge", "ie"},
    {"gd", "Scottish Gaelic", "Gàidhlig", "gb-sct"},
    {"gl", "Galician", "Galego", "es-ga"},
    {"gu", "Gujarati", "ગુજરાતી", "in"},
    {"he", "Hebrew", "עברית", "il"},
    {"hi", "Hindi", "हिन्दी", "in"},
    {"hr", "Croatian", "Hrvatski", "hr"},
    {"hu", "Hungarian", "Magyar", "hu"},
    {"hy", "Armenian", "Հայերեն", "am"},
    {"id", "Indonesian", "Bahasa Indonesia", "id"},
    {"is", "Icelandic", "Íslenska", "is"},
    {"it", "Italian", "Italiano", "it"},
    {"ja", "Japanese", "日本語", "jp"},
    {"ka", "Georgian", "ქართული", "ge"},
    {"kk", "Kazakh", "Қазақ тілі", "kz"},
    {"km", "Khmer", "ខ្មែរ", "kh"},
    {"kn", "Kannada", "ಕನ್ನಡ", "in"},
    {"ko", "Korean", "한국어", "kr"},
    {"kok", "Konkani", "कोंकणी", "in"},
    {"lb", "Luxembourgish", "Lëtzebuergesch", "lu"},
    {"lo", "Lao", "ລາວ", "la"},
    {"lt", "Lithuanian", "Lietuvių", "lt"},
    {"lv", "Latvian", "Latviešu", "lv"},
    {"mi", "Maori", "Māori", "nz"},
    {"mk", "Macedonian", "Македонски", "mk"},
    {"ml", "Malayalam", "മലയാളം", "in"},
    {"mr", "Marathi", "मराठी", "in"},
    {"ms", "Malay", "Bahasa Melayu", "my"},
    {"mt", "Maltese", "Malti", "mt"},
    {"nb", "Norwegian Bokmål", "Norsk bokmål", "no"},
    {"ne", "Nepali", "नेपाली", "np"},
    {"nl", "Dutch", "Nederlands", "nl"},
    {"nn", "Norwegian Nynorsk", "Norsk nynorsk", "no"},
    {"or", "Odia", "ଓଡ଼ିଆ", "in"},
    {"pa", "Punjabi", "ਪੰਜਾਬੀ", "in"},
    {"pl", "Polish", "Polski", "pl"},
    {"pt", "Portuguese (Portugal)", "Português (Portugal)", "pt"},
    {"pt-br", "Portuguese (Brazil)", "Português (Brasil)", "br"},
    {"quz", "Quechua", "Runasimi", "pe"},
    {"ro", "Romanian", "Română", "ro"},
    {"ru", "Russian", "Русский", "ru"},
    {"sk", "Slovak", "Slovenčina", "sk"},
    {"sl", "Slovenian", "Slovenščina", "si"},
    {"sq", "Albanian", "Shqip", "al"},
    {"sr", "Serbian (Cyrillic)", "Српски (ћирилица)", "rs"},
    {"sr-latn", "Serbian (Latin)", "Srpski (latinica)", "rs"},
    {"sv", "Swedish", "Svenska", "se"},
    {"ta", "Tamil", "தமிழ்", "in"},
    {"te", "Telugu", "తెలుగు", "in"},
    {"th", "Thai", "ไทย", "th"},
    {"tr", "Turkish", "Türkçe", "tr"},
    {"tt", "Tatar", "Татар", "ru"},
    {"ug", "Uyghur", "ئۇيغۇرچە", "cn"},
    {"uk", "Ukrainian", "Українська", "ua"},
    {"ur", "Urdu", "اردو", "pk"},
    {"uz", "Uzbek", "Oʻzbek", "uz"},
    {"vi", "Vietnamese", "Tiếng Việt", "vn"},
    {"zh-hans", "Chinese (Simplified)", "简体中文", "cn"},
    {"zh-hant", "Chinese (Traditional)", "繁體中文", "tw"},
};
// clang-format on

}  // namespace

// The span covers the array itself, not a copy, so its length follows the table when a row is
// added or removed.
std::span<const Info> languages_table() {
  return kLanguages;
}

// Returns a copy of the row, whose string views still point at the table's literals. The flag
// cannot serve as a key in place of the code, since several languages share one: "nb" and "nn"
// both show "no".
std::optional<Info> info(std::string_view code) {
  // A plain scan from the top. Each code occurs once, so the first match is the only one; a
  // duplicate added later would never be found.
  for (const Info& row : kLanguages) {
    // The whole code has to match, with no fallback to the language part: "PT-BR" finds "pt-br",
    // but "pt_BR" fails on the underscore and "de-at" does not fall back to "de".
    if (kiln_text::same_ascii(row.code, code)) return row;
  }
  // An empty code ends here too, since no row has one.
  return std::nullopt;
}

}  // namespace skerrydownloadmanager::i18n

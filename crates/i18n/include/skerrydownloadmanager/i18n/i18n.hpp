#pragma once
// The program's translations: the embedded catalogs, the one process-wide store, the current
// language and the look-ups every window calls.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "kiln_i18n/i18n.hpp"

namespace skerrydownloadmanager::i18n {

// The embedded catalogs as (code, text), unpacked on first call; empty when unpacking
// failed ("translations: unpacking failed (…)" on standard error).
const std::vector<kiln_i18n::Catalog>& catalogs();

// The process-wide store, built from `catalogs` on first use.
const kiln_i18n::I18n& i18n();

// The current language; the system language becomes current when none is yet.
kiln_i18n::Lang lang();
// The code of the current language, "en" when it lies outside the store.
std::string code();
// The code of the system language.
std::string system_code();
// A known code makes its language current; none or an unknown code the system language.
void set_lang(const std::optional<std::string>& code);
// Makes a language current and rebuilds the shared number format for it.
void use_lang(kiln_i18n::Lang lang);

// True exactly for "ja", "ko", "zh-hans" and "zh-hant".
bool cjk_code(std::string_view code);

std::string_view t(std::string_view source);
std::string_view tc(std::string_view context, std::string_view source);
// The plural form for `count` with "{n}" filled by the count in the region's digits.
std::string tn(std::uint64_t count, std::string_view one, std::string_view other);
// The English plural form for `count` from the source catalog with "{n}" filled by plain
// digits: for the log, which stays English whatever the interface speaks.
std::string tn_english(std::uint64_t count, std::string_view one, std::string_view other);

// Whether the current language is written right to left.
bool rtl();
// A translated text for native window titles, tray tips and message boxes, which know no
// isolates: the isolates become embeddings and marks of the interface's direction.
std::string os_text(std::string_view text);
// A value in a first-strong isolate; a path or address in a left-to-right one.
std::string isolate(std::string_view text);
std::string ltr(std::string_view text);

}  // namespace skerrydownloadmanager::i18n

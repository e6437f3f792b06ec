#pragma once
// Writing systems of languages, and from them whether a language tag reads right to left.

#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

namespace kiln_i18n::scripts {

enum class Script : std::uint8_t {
  Arab,
  Armn,
  Beng,
  Cyrl,
  Deva,
  Ethi,
  Geor,
  Grek,
  Gujr,
  Guru,
  Hang,
  Hani,
  Hebr,
  Hira,
  Kana,
  Khmr,
  Knda,
  Laoo,
  Latn,
  Mlym,
  Mong,
  Mymr,
  Orya,
  Sinh,
  Syrc,
  Taml,
  Telu,
  Thaa,
  Thai,
  Tibt,
};

constexpr bool is_rtl(Script s) {
  return s == Script::Arab || s == Script::Hebr || s == Script::Syrc || s == Script::Thaa;
}

// The scripts of a lower-case four-letter script subtag; empty for an unknown one.
std::span<const Script> subtag_scripts(std::string_view subtag);

// The script subtag that a lower-case language and two-letter region imply, if any.
std::optional<std::string_view> region_script(std::string_view language, std::string_view region);

// The scripts a language is written in when no subtag says otherwise (Latn for the rest).
std::span<const Script> default_scripts(std::string_view language);

// Whether a locale code or tag ("ar", "az-IR", "sr_RS@latin") is written right to left.
bool rtl_tag(std::string_view code);

}  // namespace kiln_i18n::scripts

#pragma once
// Unicode bidirectional isolates: wrapping a text with its inside balanced, and recognising
// one outer isolate.

#include <string>
#include <string_view>

namespace kiln_i18n {

inline constexpr char32_t kLre = 0x202A;
inline constexpr char32_t kRle = 0x202B;
inline constexpr char32_t kPdf = 0x202C;
inline constexpr char32_t kLro = 0x202D;
inline constexpr char32_t kRlo = 0x202E;
inline constexpr char32_t kLri = 0x2066;
inline constexpr char32_t kRli = 0x2067;
inline constexpr char32_t kFsi = 0x2068;
inline constexpr char32_t kPdi = 0x2069;
inline constexpr char32_t kLrm = 0x200E;
inline constexpr char32_t kRlm = 0x200F;
inline constexpr char32_t kAlm = 0x061C;

constexpr bool is_embedding(char32_t c) {
  return c == kLre || c == kRle || c == kLro || c == kRlo;
}
constexpr bool is_isolate_opener(char32_t c) {
  return c == kLri || c == kRli || c == kFsi;
}
// Any of the explicit controls and marks that change or hint a direction.
constexpr bool is_bidi_control(char32_t c) {
  return (c >= kLre && c <= kRlo) || (c >= kLri && c <= kPdi) || c == kLrm || c == kRlm ||
         c == kAlm;
}

// opener (LRI, RLI or FSI), the text with every stray control inside balanced, PDI.
std::string wrap(char32_t opener, std::string_view text);

// Whether the whole text is exactly one isolate: an opener first and its PDI last.
bool is_one_isolate(std::string_view text);

// The inside of one outer isolate, or the text itself when it is not one isolate.
std::string_view unwrap_isolate(std::string_view text);

// Whether the text holds a character of bidirectional class R or AL.
bool has_strong_rtl(std::string_view text);

// Whether the text holds any bidirectional control or mark.
bool has_bidi_control(std::string_view text);

}  // namespace kiln_i18n

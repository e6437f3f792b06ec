/*
 * Reworks a proposed file name so that it avoids the characters and device names that Windows
 * refuses. The order in sanitize matters: characters are dropped or replaced, the ends trimmed and
 * the length cut before the checks for an empty and a reserved name, since the earlier steps can
 * produce either.
 */
#include "jvr_engine/naming/sanitize.hpp"

#include <array>

#include "jvr_engine/naming/cut.hpp"
#include "jvr_engine/naming/limits.hpp"
#include "kiln_text/space.hpp"
#include "naming/text.hpp"

namespace jvr_engine::naming {

// A reserved name with its "_" and a download's suffix still fit one file name.
static_assert(kCleanNameMax + 1 + kSuffixRoom <= kNameLimit);

namespace {

bool is_control(char32_t c) {
  return c < 0x20 || (c >= 0x7F && c <= 0x9F);
}

// Either slash would also split the name into folders.
bool is_refused(char32_t c) {
  switch (c) {
    case U'<':
    case U'>':
    case U':':
    case U'"':
    case U'/':
    case U'\\':
    case U'|':
    case U'?':
    case U'*':
      return true;
    default:
      return false;
  }
}

void trim_white_space(std::u32string& text) {
  std::size_t start = 0;
  while (start < text.size() && kiln_text::unicode_space(text[start]))
    ++start;
  text.erase(0, start);
  while (!text.empty() && kiln_text::unicode_space(text.back()))
    text.pop_back();
}

struct Range {
  char32_t first;
  char32_t last;
};

// Both ends belong to a range: U+202E, which reverses the direction of the text after it, is the
// last of its own.
constexpr std::array<Range, 21> kFormatChars{{
    {0x00AD, 0x00AD},   {0x0600, 0x0605},   {0x061C, 0x061C},   {0x06DD, 0x06DD},
    {0x070F, 0x070F},   {0x0890, 0x0891},   {0x08E2, 0x08E2},   {0x180E, 0x180E},
    {0x200B, 0x200F},   {0x202A, 0x202E},   {0x2060, 0x2064},   {0x2066, 0x206F},
    {0xFEFF, 0xFEFF},   {0xFFF9, 0xFFFB},   {0x110BD, 0x110BD}, {0x110CD, 0x110CD},
    {0x13430, 0x1343F}, {0x1BCA0, 0x1BCA3}, {0x1D173, 0x1D17A}, {0xE0001, 0xE0001},
    {0xE0020, 0xE007F},
}};

}  // namespace

bool is_format_char(char32_t c) {
  for (const Range& r : kFormatChars) {
    if (c >= r.first && c <= r.last) return true;
  }
  return false;
}

// Only the part before the first dot counts, without outer spaces or case: "con .txt" is reduced
// to "CON" and is reserved.
bool is_windows_reserved(std::string_view name) {
  std::u32string head = decode(name.substr(0, name.find('.')));
  trim_white_space(head);
  for (char32_t& c : head) {
    if (c >= U'a' && c <= U'z') c -= U'a' - U'A';
  }
  if (head == U"CON" || head == U"PRN" || head == U"AUX" || head == U"NUL" || head == U"CONIN$" ||
      head == U"CONOUT$") {
    return true;
  }
  if (head.size() != 4 || !(head.starts_with(U"COM") || head.starts_with(U"LPT"))) return false;
  const char32_t n = head[3];
  // The superscripts ¹, ² and ³ count as digits in Windows device names.
  return (n >= U'0' && n <= U'9') || n == 0xB9 || n == 0xB2 || n == 0xB3;
}

std::string sanitize(std::string_view name) {
  std::u32string text;
  for (char32_t c : decode(name)) {
    if (is_format_char(c)) continue;
    text.push_back(is_control(c) || is_refused(c) ? U'_' : c);
  }
  trim_white_space(text);
  // Windows drops dots and spaces at the end of a name. One loop takes both, so a mixed ending
  // such as ". ." goes completely.
  while (!text.empty() && (text.back() == U'.' || text.back() == U' '))
    text.pop_back();

  std::string clean = clamp_to(encode(text), kCleanNameMax);
  if (clean.empty()) clean = "download";
  // "nul.txt" becomes "_nul.txt"; the added byte may exceed kCleanNameMax, which the static_assert
  // above allows for.
  if (is_windows_reserved(clean)) clean.insert(0, "_");
  return clean;
}

}  // namespace jvr_engine::naming

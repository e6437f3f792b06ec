#include "os_text.hpp"

#include <vector>

#include <unicode/uchar.h>
#include <unicode/utf8.h>

#include "kiln_i18n/bidi.hpp"
#include "kiln_text/visible.hpp"

namespace skerrydownloadmanager::i18n {
namespace {

using namespace kiln_i18n;

std::vector<char32_t> decode(std::string_view text) {
  std::vector<char32_t> out;
  int32_t i = 0;
  const auto n = static_cast<int32_t>(text.size());
  while (i < n) {
    UChar32 c = 0;
    U8_NEXT_OR_FFFD(text.data(), i, n, c);
    out.push_back(static_cast<char32_t>(c));
  }
  return out;
}

void put(std::string& out, char32_t c) {
  char buf[4];
  int32_t len = 0;
  UBool error = false;
  U8_APPEND(buf, len, 4, static_cast<UChar32>(c), error);
  (void)error;  // four bytes always hold one character
  out.append(buf, static_cast<std::size_t>(len));
}

enum class Strong : std::uint8_t { None, Ltr, Rtl };

Strong strong(char32_t c) {
  switch (u_charDirection(static_cast<UChar32>(c))) {
    case U_LEFT_TO_RIGHT:
      return Strong::Ltr;
    case U_RIGHT_TO_LEFT:
    case U_RIGHT_TO_LEFT_ARABIC:
      return Strong::Rtl;
    default:
      return Strong::None;
  }
}

// The direction of the FSI at `at`: its first strong character before the matching PDI,
// passing over isolates nested inside it.
Strong first_strong(const std::vector<char32_t>& text, std::size_t at) {
  std::size_t depth = 0;
  for (std::size_t i = at + 1; i < text.size(); ++i) {
    const char32_t c = text[i];
    if (is_isolate_opener(c)) {
      ++depth;
    } else if (c == kPdi) {
      if (depth == 0) return Strong::None;
      --depth;
    } else if (depth == 0) {
      if (const Strong s = strong(c); s != Strong::None) return s;
    }
  }
  return Strong::None;
}

bool has_isolate(std::string_view text) {
  for (const char32_t c : decode(text)) {
    if (c >= kLri && c <= kPdi) return true;
  }
  return false;
}

}  // namespace

std::string os_text_for(std::string_view asked, bool base_rtl) {
  // A title or a tray tip past the text layer: a name in it from outside gets its controls
  // and overrides shown as escapes here, before the isolates become embeddings of our own.
  const std::string text = kiln_text::visible_keeping_isolates(asked, kiln_text::Breaks::Kept);
  if (!has_isolate(text)) return text;
  const auto chars = decode(text);
  std::string out;
  if (!base_rtl && !has_strong_rtl(text)) {
    for (const char32_t c : chars) {
      if (c < kLri || c > kPdi) put(out, c);
    }
    return out;
  }
  const auto mark = [](bool rtl) { return rtl ? kRlm : kLrm; };
  std::vector<bool> stack{base_rtl};
  put(out, mark(base_rtl));
  for (std::size_t i = 0; i < chars.size(); ++i) {
    const char32_t c = chars[i];
    if (c == '\n') {
      put(out, c);
      put(out, mark(base_rtl));
    } else if (is_isolate_opener(c)) {
      bool rtl = c == kRli;
      if (c == kFsi) {
        const Strong s = first_strong(chars, i);
        rtl = s == Strong::None ? stack.back() : s == Strong::Rtl;
      }
      put(out, mark(stack.back()));
      put(out, rtl ? kRle : kLre);
      stack.push_back(rtl);
    } else if (c == kPdi) {
      if (stack.size() > 1) {
        stack.pop_back();
        put(out, kPdf);
        put(out, mark(stack.back()));
      }
    } else {
      put(out, c);
    }
  }
  while (stack.size() > 1) {
    stack.pop_back();
    put(out, kPdf);
    put(out, mark(stack.back()));
  }
  return out;
}

}  // namespace skerrydownloadmanager::i18n

/*
 * Finds where a text can be cut without splitting what a reader sees as one character. The code
 * points are rewritten as UTF-16 for ICU's character iterator, and a side table turns the offsets
 * it reports back into code point indexes.
 */
#include "naming/graphemes.hpp"

#include <memory>
#include <numeric>
#include <string>

#include <unicode/ubrk.h>

namespace jvr_engine::naming {
namespace {

struct BreakClose {
  void operator()(UBreakIterator* it) const { ubrk_close(it); }
};
using BreakIterator = std::unique_ptr<UBreakIterator, BreakClose>;

}  // namespace

std::vector<std::size_t> grapheme_boundaries(std::u32string_view text) {
  std::vector<std::size_t> out{0};
  if (text.empty()) return out;

  // ICU walks UTF-16; at[k] is the code point that UTF-16 offset k falls in.
  std::u16string units;
  std::vector<std::size_t> at;
  units.reserve(text.size());
  at.reserve(text.size() + 1);
  for (std::size_t i = 0; i < text.size(); ++i) {
    char32_t c = text[i];
    // Replaced one for one, so the indexes still match the text.
    if (c > 0x10FFFF) c = 0xFFFD;
    if (c >= 0x10000) {
      // U+1F600 less 0x10000 is 0xF600, which splits into 0xD83D and 0xDE00; both units map to the
      // same index.
      units.push_back(static_cast<char16_t>(0xD800 + ((c - 0x10000) >> 10)));
      units.push_back(static_cast<char16_t>(0xDC00 + ((c - 0x10000) & 0x3FF)));
      at.push_back(i);
      at.push_back(i);
    } else {
      units.push_back(static_cast<char16_t>(c));
      at.push_back(i);
    }
  }
  // The last boundary ICU reports is the end of the text, which needs an entry too.
  at.push_back(text.size());

  UErrorCode status = U_ZERO_ERROR;
  BreakIterator it(
      ubrk_open(UBRK_CHARACTER, "", units.data(), static_cast<int32_t>(units.size()), &status));
  if (U_FAILURE(status) || !it) {
    // Without segmentation data, code points are the only safe cut points.
    out.resize(text.size() + 1);
    std::iota(out.begin(), out.end(), std::size_t{0});
    return out;
  }
  for (int32_t b = ubrk_next(it.get()); b != UBRK_DONE; b = ubrk_next(it.get())) {
    out.push_back(at[static_cast<std::size_t>(b)]);
  }
  return out;
}

}  // namespace jvr_engine::naming

/*
 * Small checks and conversions on text that may hold invalid UTF-8, which decode turns into U+FFFD
 * where code points matter.
 */
#include "naming/words.hpp"

#include "kiln_text/hex.hpp"
#include "kiln_text/space.hpp"
#include "naming/text.hpp"

namespace jvr_engine::naming {
bool blank(std::string_view text) {
  return kiln_text::trim_unicode(text).empty();
}

bool has_white(std::string_view text) {
  for (char32_t c : decode(text)) {
    if (kiln_text::unicode_space(c)) return true;
  }
  return false;
}

// One pass only: "%2541" becomes "%41", not "A". The result is raw bytes and need not be valid
// UTF-8.
std::string percent_bytes(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '%' && i + 2 < text.size()) {
      int hi = kiln_text::hex_value(text[i + 1]);
      int lo = kiln_text::hex_value(text[i + 2]);
      if (hi >= 0 && lo >= 0) {
        out.push_back(static_cast<char>(hi * 16 + lo));
        i += 2;
        continue;
      }
    }
    out.push_back(text[i]);
  }
  return out;
}

// Valid UTF-8 comes back unchanged.
std::string lossy(std::string_view bytes) {
  return encode(decode(bytes));
}

}  // namespace jvr_engine::naming

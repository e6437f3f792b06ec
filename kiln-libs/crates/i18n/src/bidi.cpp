/*
 * Encloses text in a directional isolate with its inner controls balanced, recognises text that is
 * already one isolate, and scans for right-to-left letters and direction controls. is_one_isolate
 * decides whether unwrap_isolate may strip the outer pair. Nothing here keeps state between calls.
 */
#include "kiln_i18n/bidi.hpp"

#include <vector>

#include <unicode/uchar.h>

#include "utf8.hpp"

namespace kiln_i18n {

// The stack holds the embeddings and isolates still open. A closer with no partner is dropped, so
// a lone PDI in the text can't end the outer isolate early.
std::string wrap(char32_t opener, std::string_view text) {
  std::string out;
  out.reserve(text.size() + 8);
  utf8::append(out, opener);
  enum class Open : bool { Embedding, Isolate };
  std::vector<Open> stack;
  std::size_t pos = 0;
  while (pos < text.size()) {
    const std::size_t at = pos;
    const char32_t c = utf8::next(text, pos);
    if (is_embedding(c)) {
      stack.push_back(Open::Embedding);
    } else if (c == kPdf) {
      if (stack.empty() || stack.back() != Open::Embedding) continue;
      stack.pop_back();
    } else if (is_isolate_opener(c)) {
      stack.push_back(Open::Isolate);
    } else if (c == kPdi) {
      bool any = false;
      for (const Open o : stack)
        any = any || o == Open::Isolate;
      if (!any) continue;
      // A PDI also ends the embeddings opened inside its isolate, so their PDFs go out first; the
      // check above guarantees an isolate that stops this loop.
      while (stack.back() == Open::Embedding) {
        utf8::append(out, kPdf);
        stack.pop_back();
      }
      stack.pop_back();
    }
    out.append(text.substr(at, pos - at));
  }
  while (!stack.empty()) {
    utf8::append(out, stack.back() == Open::Isolate ? kPdi : kPdf);
    stack.pop_back();
  }
  utf8::append(out, kPdi);
  return out;
}

bool is_one_isolate(std::string_view text) {
  std::size_t depth = 0;
  std::size_t pos = 0;
  while (pos < text.size()) {
    const char32_t c = utf8::next(text, pos);
    if (is_isolate_opener(c)) {
      ++depth;
    } else if (depth == 0) {
      return false;
    } else if (c == kPdi) {
      // The PDI that closes the first opener must be the last character: two isolates side by side
      // return false here.
      if (depth == 1) return pos == text.size();
      --depth;
    }
  }
  return false;
}

std::string_view unwrap_isolate(std::string_view text) {
  // The opener and the PDI take three bytes each in UTF-8.
  if (!is_one_isolate(text)) return text;
  return text.substr(3, text.size() - 6);
}

bool has_strong_rtl(std::string_view text) {
  if (utf8::is_ascii(text)) return false;
  std::size_t pos = 0;
  while (pos < text.size()) {
    const auto dir = u_charDirection(static_cast<UChar32>(utf8::next(text, pos)));
    if (dir == U_RIGHT_TO_LEFT || dir == U_RIGHT_TO_LEFT_ARABIC) return true;
  }
  return false;
}

bool has_bidi_control(std::string_view text) {
  if (utf8::is_ascii(text)) return false;
  std::size_t pos = 0;
  while (pos < text.size()) {
    if (is_bidi_control(utf8::next(text, pos))) return true;
  }
  return false;
}

}  // namespace kiln_i18n

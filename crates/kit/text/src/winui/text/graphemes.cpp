/*
 * Splits UTF-8 text into user-perceived characters with ICU's character break iterator. The
 * results are views into the caller's bytes, so those must outlive them.
 */
#include <unicode/ubrk.h>
#include <unicode/utext.h>

#include "skerrydownloadmanager/winui/wrap.hpp"

namespace skerrydownloadmanager::winui {

std::vector<std::string_view> graphemes(std::string_view text) {
  std::vector<std::string_view> out;
  if (text.empty()) return out;
  UErrorCode err = U_ZERO_ERROR;
  UText* ut = utext_openUTF8(nullptr, text.data(), static_cast<int64_t>(text.size()), &err);
  UBreakIterator* it = ubrk_open(UBRK_CHARACTER, "", nullptr, 0, &err);
  if (U_SUCCESS(err)) ubrk_setUText(it, ut, &err);
  if (U_FAILURE(err)) {
    // Without ICU's rules every byte run stays whole rather than being lost.
    out.push_back(text);
  } else {
    // Over a UTF-8 UText the iterator reports byte offsets, so each pair of boundaries can slice
    // text directly.
    int32_t start = ubrk_first(it);
    for (int32_t end = ubrk_next(it); end != UBRK_DONE; start = end, end = ubrk_next(it))
      out.push_back(text.substr(std::size_t(start), std::size_t(end - start)));
  }
  if (it) ubrk_close(it);
  utext_close(ut);
  return out;
}

}  // namespace skerrydownloadmanager::winui

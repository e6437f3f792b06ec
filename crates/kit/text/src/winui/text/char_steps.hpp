#pragma once
// Character steps over UTF-8 text that the dialog text functions and the buttons share.

#include <unicode/utf8.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace skerrydownloadmanager::winui::detail {

// The UTF-8 offset of the character at `index`.
inline std::size_t offset_of(std::string_view s, std::size_t index) {
  const auto* b = reinterpret_cast<const uint8_t*>(s.data());
  const auto n = static_cast<int32_t>(s.size());
  int32_t i = 0;
  for (std::size_t k = 0; k < index && i < n; ++k)
    U8_FWD_1(b, i, n);
  return static_cast<std::size_t>(i);
}

// A label as it is measured and shown: every access-key mark dropped.
inline std::string without_ampersands(std::string_view s) {
  std::string out;
  for (char c : s)
    if (c != '&') out += c;
  return out;
}

}  // namespace skerrydownloadmanager::winui::detail

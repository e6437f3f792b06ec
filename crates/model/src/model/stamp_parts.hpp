#pragma once
// The English month names and two-digit fields that stamps and English dates share.

#include <array>
#include <string>
#include <string_view>

namespace skerrydownloadmanager::model {

inline constexpr std::array<std::string_view, 12> kMonths{"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                                          "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};

inline std::string two_digits(unsigned n) {
  return std::string{static_cast<char>('0' + n / 10 % 10), static_cast<char>('0' + n % 10)};
}

}  // namespace skerrydownloadmanager::model

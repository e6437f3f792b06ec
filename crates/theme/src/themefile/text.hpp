#pragma once
// Small text helpers of the theme-file reader.

#include <string>
#include <string_view>

#include "jvr_ipc/utf8.hpp"

namespace skerrydownloadmanager::themefile::detail {

using jvr_ipc::valid_utf8;

inline std::string lower_ascii(std::string s) {
  for (auto& c : s) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c + 32);
  }
  return s;
}

}  // namespace skerrydownloadmanager::themefile::detail

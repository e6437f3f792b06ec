#include "http_pattern.hpp"

#include <algorithm>
#include <cstring>
#include <string>

namespace jvr_test::http_pattern {

namespace {

constexpr std::uint64_t kWindow = 4 * 1024 * 1024;

// One period and a window more, so any offset has a whole window after it. Within a period every
// aligned 8 bytes differ: a part served from the wrong offset never matches.
const std::string& table() {
  static const std::string bytes = [] {
    std::string t(kPeriod + kWindow, '\0');
    for (std::uint64_t i = 0; i < t.size(); ++i) {
      std::uint64_t at = i % kPeriod;
      std::uint64_t word = (at / 8 + 1) * 0x9E3779B97F4A7C15ULL;
      t[i] = static_cast<char>((word >> (8 * (at % 8))) & 0xff);
    }
    return t;
  }();
  return bytes;
}

}  // namespace

std::string_view window(std::uint64_t offset) {
  return std::string_view(table()).substr(offset % kPeriod, kWindow);
}

void fill(char* out, std::uint64_t offset, std::uint64_t length) {
  while (length > 0) {
    std::string_view part = window(offset).substr(0, length);
    std::memcpy(out, part.data(), part.size());
    out += part.size();
    offset += part.size();
    length -= part.size();
  }
}

}  // namespace jvr_test::http_pattern

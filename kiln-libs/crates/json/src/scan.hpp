#pragma once
// The run of a string's bytes that need no escape (no quote, backslash or control character),
// eight at a time: most of a list file is such text.

#include <cstddef>
#include <cstdint>
#include <cstring>

namespace kiln_json {

// The length of the leading run of `text` without '"', '\\' or a byte below 0x20; `high` is
// set when the run holds a byte of 0x80 or above (then it has to be checked as UTF-8).
inline std::size_t plain_run(const char* text, std::size_t size, bool& high) {
  constexpr std::uint64_t kOnes = 0x0101010101010101ULL;
  constexpr std::uint64_t kHighs = 0x8080808080808080ULL;
  // A high bit per byte that is below n (n at most 0x80), by the usual word trick.
  const auto below = [](std::uint64_t v, std::uint64_t n) { return (v - kOnes * n) & ~v & kHighs; };
  std::size_t i = 0;
  std::uint64_t seen_high = 0;
  while (i + 8 <= size) {
    std::uint64_t v = 0;
    std::memcpy(&v, text + i, 8);
    const std::uint64_t special =
        below(v ^ (kOnes * '"'), 1) | below(v ^ (kOnes * '\\'), 1) | below(v, 0x20);
    if (special != 0) break;
    seen_high |= v & kHighs;
    i += 8;
  }
  while (i < size) {
    const auto c = static_cast<unsigned char>(text[i]);
    if (c == '"' || c == '\\' || c < 0x20) break;
    seen_high |= c & 0x80;
    ++i;
  }
  if (seen_high != 0) high = true;
  return i;
}

}  // namespace kiln_json

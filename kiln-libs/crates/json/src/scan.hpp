#pragma once
// The runs most of a list file is made of, found many bytes at a time: a string's bytes that
// need no escape (no quote, backslash or control character), and the pretty form's indents.

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace kiln_json {

inline bool is_space(char c) {
  return c == ' ' || c == '\n' || c == '\r' || c == '\t';
}

// Where the first '"', '\\' or byte below 0x20 stands among the 8 bytes at `text` (8 when
// none does); `high` is set when a byte of 0x80 or above comes before it.
inline unsigned plain_in_word(const char* text, bool& high) {
  constexpr std::uint64_t kOnes = 0x0101010101010101ULL;
  constexpr std::uint64_t kHighs = 0x8080808080808080ULL;
  // A high bit per byte that is below n (n at most 0x80), by the usual word trick; a borrow
  // can mark bytes after the first one found, never before it.
  const auto below = [](std::uint64_t v, std::uint64_t n) { return (v - kOnes * n) & ~v & kHighs; };
  std::uint64_t v = 0;
  std::memcpy(&v, text, 8);
  if constexpr (std::endian::native != std::endian::little) v = __builtin_bswap64(v);
  const std::uint64_t special =
      below(v ^ (kOnes * '"'), 1) | below(v ^ (kOnes * '\\'), 1) | below(v, 0x20);
  const unsigned at = special == 0 ? 8 : static_cast<unsigned>(__builtin_ctzll(special)) / 8;
  const std::uint64_t before = at == 8 ? ~std::uint64_t{0} : (std::uint64_t{1} << (at * 8)) - 1;
  if ((v & kHighs & before) != 0) high = true;
  return at;
}

// The length of the leading run of `text` without '"', '\\' or a byte below 0x20; `high` is
// set when the run holds a byte of 0x80 or above (then it has to be checked as UTF-8).
inline std::size_t plain_run(const char* text, std::size_t size, bool& high) {
  std::size_t i = 0;
#if defined(__SSE2__)
  const __m128i quote = _mm_set1_epi8('"');
  const __m128i backslash = _mm_set1_epi8('\\');
  const __m128i control = _mm_set1_epi8(0x1F);
  // The run within the 16 bytes at `at`, when it ends there.
  const auto within = [&](std::size_t at, std::size_t& end) {
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(text + at));
    // A byte at most 0x1F is its own minimum with 0x1F (unsigned).
    const __m128i special =
        _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(v, quote), _mm_cmpeq_epi8(v, backslash)),
                     _mm_cmpeq_epi8(_mm_min_epu8(v, control), v));
    const unsigned mask = static_cast<unsigned>(_mm_movemask_epi8(special));
    const unsigned highs = static_cast<unsigned>(_mm_movemask_epi8(v));
    if (mask != 0) {
      const unsigned first = static_cast<unsigned>(__builtin_ctz(mask));
      if ((highs & ((1u << first) - 1)) != 0) high = true;
      end = at + first;
      return true;
    }
    if (highs != 0) high = true;
    return false;
  };
  std::size_t end = 0;
  while (i + 16 <= size) {
    if (within(i, end)) return end;
    i += 16;
  }
  if (i == size) return size;
  // The last bytes in one more load that reaches back over bytes already found plain, so
  // that what it finds first lies past them.
  if (size >= 16) return within(size - 16, end) ? end : size;
  if (size >= 8) {
    if (const unsigned at = plain_in_word(text, high); at < 8) return at;
    const unsigned at = plain_in_word(text + size - 8, high);
    return at < 8 ? size - 8 + at : size;
  }
#else
  while (i + 8 <= size) {
    if (const unsigned at = plain_in_word(text + i, high); at < 8) return i + at;
    i += 8;
  }
#endif
  while (i < size) {
    const auto c = static_cast<unsigned char>(text[i]);
    if (c == '"' || c == '\\' || c < 0x20) break;
    if (c & 0x80) high = true;
    ++i;
  }
  return i;
}

// The length of the leading run of white space in `text`.
inline std::size_t space_run(const char* text, std::size_t size) {
  std::size_t i = 0;
  // Most calls find a value or a comma straight away.
  if (size == 0 || !is_space(text[0])) return 0;
#if defined(__SSE2__)
  while (i + 16 <= size) {
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(text + i));
    const __m128i space = _mm_or_si128(
        _mm_or_si128(_mm_cmpeq_epi8(v, _mm_set1_epi8(' ')), _mm_cmpeq_epi8(v, _mm_set1_epi8('\n'))),
        _mm_or_si128(_mm_cmpeq_epi8(v, _mm_set1_epi8('\r')),
                     _mm_cmpeq_epi8(v, _mm_set1_epi8('\t'))));
    const unsigned other = ~static_cast<unsigned>(_mm_movemask_epi8(space)) & 0xFFFFu;
    if (other != 0) return i + static_cast<unsigned>(__builtin_ctz(other));
    i += 16;
  }
#else
  // The pretty form indents with runs of spaces: eight at a time.
  while (i < size && is_space(text[i])) {
    ++i;
    while (i + 8 <= size && std::memcmp(text + i, "        ", 8) == 0)
      i += 8;
  }
#endif
  while (i < size && is_space(text[i]))
    ++i;
  return i;
}

}  // namespace kiln_json

#include <cstdint>
#include <string_view>

#include "kiln_json/reader.hpp"
#include "kiln_text/hex.hpp"
#include "kiln_text/utf8.hpp"
#include "scan.hpp"

// Skipping is most of what a reader of one member of a large file does (the list's settings
// sit behind its items), so it runs in one loop over the bytes; anything it does not take is
// read again step by step, which finds and words the fault as every other reading does.

namespace kiln_json {
namespace {

constexpr auto npos = std::string_view::npos;

bool is_digit(char c) {
  return c >= '0' && c <= '9';
}

std::size_t digits_from(const char* d, std::size_t n, std::size_t i) {
  while (i < n && is_digit(d[i]))
    ++i;
  return i;
}

// The length of the number at `d`, 0 where none starts there.
std::size_t number_length(const char* d, std::size_t n) {
  std::size_t i = 0;
  if (i < n && d[i] == '-') ++i;
  if (i >= n) return 0;
  if (d[i] == '0') {
    ++i;
  } else if (d[i] >= '1' && d[i] <= '9') {
    i = digits_from(d, n, i);
  } else {
    return 0;
  }
  if (i < n && d[i] == '.') {
    const std::size_t first = i + 1;
    i = digits_from(d, n, first);
    if (i == first) return 0;
  }
  if (i < n && (d[i] == 'e' || d[i] == 'E')) {
    ++i;
    if (i < n && (d[i] == '+' || d[i] == '-')) ++i;
    const std::size_t first = i;
    i = digits_from(d, n, first);
    if (i == first) return 0;
  }
  return i;
}

// The four hex digits at `d` as a UTF-16 unit, -1 where they are not.
int hex4(const char* d, std::size_t n) {
  if (n < 4) return -1;
  int unit = 0;
  for (int k = 0; k < 4; ++k) {
    const int digit = kiln_text::hex_value(d[k]);
    if (digit < 0) return -1;
    unit = unit << 4 | digit;
  }
  return unit;
}

// The length of the string whose opening quote is at `d`, to past its closing quote; 0 where
// the reader would refuse it. Escapes decode to whole characters, so checking the UTF-8 of
// the raw pieces between them is checking the decoded string's.
std::size_t string_length(const char* d, std::size_t n) {
  std::size_t i = 1;
  for (;;) {
    bool high = false;
    const std::size_t run = plain_run(d + i, n - i, high);
    if (high && kiln_text::invalid_utf8_at(std::string_view(d + i, run)) != npos) return 0;
    i += run;
    if (i >= n) return 0;
    if (d[i] == '"') return i + 1;
    // A control character, or an escape cut short.
    if (d[i] != '\\' || i + 1 >= n) return 0;
    const char e = d[i + 1];
    i += 2;
    if (e != 'u') {
      if (std::string_view("\"\\/bfnrt").find(e) == npos) return 0;
      continue;
    }
    const int unit = hex4(d + i, n - i);
    i += 4;
    if (unit < 0 || (unit >= 0xDC00 && unit <= 0xDFFF)) return 0;
    if (unit >= 0xD800 && unit <= 0xDBFF) {
      if (i + 2 > n || d[i] != '\\' || d[i + 1] != 'u') return 0;
      const int low = hex4(d + i + 2, n - i - 2);
      if (low < 0xDC00 || low > 0xDFFF) return 0;
      i += 6;
    }
  }
}

}  // namespace

bool Reader::skip() {
  const std::size_t at = pos_;
  if (ok() && skip_quickly()) return true;
  pos_ = at;
  return skip_stepwise();
}

bool Reader::skip_quickly() {
  const char* d = text_.data();
  const std::size_t n = text_.size();
  std::size_t i = pos_;
  // A bit a level of the containers opened here, innermost lowest: set for an object.
  std::uint64_t objects = 0;
  std::size_t level = 0;
  const auto space = [&] { i += space_run(d + i, n - i); };
  const auto key = [&] {
    space();
    if (i >= n || d[i] != '"') return false;
    const std::size_t length = string_length(d + i, n - i);
    if (length == 0) return false;
    i += length;
    space();
    if (i >= n || d[i] != ':') return false;
    ++i;
    return true;
  };
  for (;;) {
    space();
    if (i >= n) return false;
    const char c = d[i];
    if (c == '{' || c == '[') {
      if (depth_ + level >= kMaxDepth) return false;
      ++level;
      objects = objects << 1 | (c == '{' ? 1 : 0);
      ++i;
      space();
      if (i >= n || d[i] != (c == '{' ? '}' : ']')) {
        if (c == '{' && !key()) return false;
        continue;
      }
      ++i;
      --level;
      objects >>= 1;
    } else if (c == '"') {
      const std::size_t length = string_length(d + i, n - i);
      if (length == 0) return false;
      i += length;
    } else if (c == 't' || c == 'f' || c == 'n') {
      const std::string_view word = c == 't' ? "true" : c == 'f' ? "false" : "null";
      if (text_.substr(i, word.size()) != word) return false;
      i += word.size();
    } else {
      const std::size_t length = number_length(d + i, n - i);
      if (length == 0) return false;
      i += length;
    }
    // After a value: its container's next member, or the container's end.
    for (;;) {
      if (level == 0) {
        pos_ = i;
        return true;
      }
      space();
      if (i >= n) return false;
      const bool object = (objects & 1) != 0;
      if (d[i] == ',') {
        ++i;
        if (object && !key()) return false;
        break;
      }
      if (d[i] != (object ? '}' : ']')) return false;
      ++i;
      --level;
      objects >>= 1;
    }
  }
}

}  // namespace kiln_json

#include "naming/words.hpp"

#include "naming/text.hpp"

namespace jvr_engine::naming {
namespace {

int hex(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

}  // namespace

std::string_view trim_white(std::string_view text) {
  // Decoding code point by code point keeps the byte offsets of what remains.
  while (!text.empty()) {
    std::size_t len = 1;
    auto b = static_cast<unsigned char>(text.front());
    if (b >= 0xF0) {
      len = 4;
    } else if (b >= 0xE0) {
      len = 3;
    } else if (b >= 0xC0) {
      len = 2;
    }
    if (len > text.size()) break;
    auto cps = decode(text.substr(0, len));
    if (cps.size() != 1 || !is_white_space(cps[0])) break;
    text.remove_prefix(len);
  }
  while (!text.empty()) {
    std::size_t start = text.size() - 1;
    while (start > 0 && text.size() - start < 4 &&
           (static_cast<unsigned char>(text[start]) & 0xC0) == 0x80) {
      --start;
    }
    auto cps = decode(text.substr(start));
    if (cps.size() != 1 || !is_white_space(cps[0])) break;
    text.remove_suffix(text.size() - start);
  }
  return text;
}

bool blank(std::string_view text) {
  return trim_white(text).empty();
}

bool has_white(std::string_view text) {
  for (char32_t c : decode(text)) {
    if (is_white_space(c)) return true;
  }
  return false;
}

std::string percent_bytes(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '%' && i + 2 < text.size()) {
      int hi = hex(text[i + 1]);
      int lo = hex(text[i + 2]);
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

std::string lossy(std::string_view bytes) {
  return encode(decode(bytes));
}

}  // namespace jvr_engine::naming

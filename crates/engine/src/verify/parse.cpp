#include "jvr_engine/verify/hash.hpp"

#include <algorithm>
#include <utility>

#include "kiln_text/ascii.hpp"
#include "kiln_text/hex.hpp"
#include "verify/codec.hpp"

namespace jvr_engine::verify {
namespace {

bool unicode_space(char32_t c) {
  return (c >= 0x09 && c <= 0x0d) || c == 0x20 || c == 0x85 || c == 0xa0 || c == 0x1680 ||
         (c >= 0x2000 && c <= 0x200a) || c == 0x2028 || c == 0x2029 || c == 0x202f || c == 0x205f ||
         c == 0x3000;
}

// The byte length of the white-space character at the front of `text`, 0 when there is none.
// Pasted text may carry no-break and other wide spaces around the digest.
std::size_t space_at(std::string_view text) {
  if (text.empty()) return 0;
  const auto b = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
  const auto cont = [&](std::size_t i) { return i < text.size() && (b(i) & 0xc0) == 0x80; };
  char32_t c = 0;
  std::size_t len = 1;
  if (b(0) < 0x80) {
    c = b(0);
  } else if ((b(0) & 0xe0) == 0xc0 && cont(1)) {
    c = (char32_t{b(0)} & 0x1f) << 6 | (char32_t{b(1)} & 0x3f);
    len = 2;
  } else if ((b(0) & 0xf0) == 0xe0 && cont(1) && cont(2)) {
    c = (char32_t{b(0)} & 0x0f) << 12 | (char32_t{b(1)} & 0x3f) << 6 | (char32_t{b(2)} & 0x3f);
    len = 3;
  } else {
    return 0;  // no white space is written with four bytes
  }
  return unicode_space(c) ? len : 0;
}

// The length of the character at the front, for stepping over text that is not white space.
std::size_t char_len(std::string_view text) {
  const auto lead = static_cast<unsigned char>(text[0]);
  std::size_t len = lead < 0xc0 ? 1 : lead < 0xe0 ? 2 : lead < 0xf0 ? 3 : 4;
  return std::min(len, text.size());
}

std::string_view trim(std::string_view text) {
  while (std::size_t n = space_at(text))
    text.remove_prefix(n);
  std::size_t end = 0;
  for (std::size_t i = 0; i < text.size();) {
    if (std::size_t n = space_at(text.substr(i))) {
      i += n;
    } else {
      i += char_len(text.substr(i));
      end = i;
    }
  }
  return text.substr(0, end);
}

std::string_view first_word(std::string_view text) {
  while (std::size_t n = space_at(text))
    text.remove_prefix(n);
  std::size_t i = 0;
  while (i < text.size() && space_at(text.substr(i)) == 0)
    i += char_len(text.substr(i));
  return text.substr(0, i);
}

bool name_char(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-';
}

std::optional<Algo> named(std::string_view name) {
  std::string key;
  for (char c : name) {
    if (c == '-') continue;
    key += kiln_text::ascii_lower(c);
  }
  for (auto algo : {Algo::Crc32, Algo::Md5, Algo::Sha1, Algo::Sha256, Algo::Sha512}) {
    if (key == text_name(algo)) return algo;
  }
  return std::nullopt;
}

std::optional<Algo> by_length(std::size_t len) {
  for (auto algo : {Algo::Crc32, Algo::Md5, Algo::Sha1, Algo::Sha256, Algo::Sha512}) {
    if (digest_len(algo) == len) return algo;
  }
  return std::nullopt;
}

}  // namespace

std::optional<Hash> Hash::parse(std::string_view text) {
  text = trim(text);
  std::optional<std::string_view> name;
  std::string_view value = text;
  if (const auto sep = text.find_first_of(":="); sep != std::string_view::npos) {
    const auto before = text.substr(0, sep);
    if (std::ranges::all_of(before, name_char)) {
      name = before;
      value = text.substr(sep + 1);
    }
  }
  value = first_word(value);
  if (value.empty()) return std::nullopt;
  auto bytes = kiln_text::bytes_from_hex(value);
  if (!bytes) return std::nullopt;
  std::optional<Algo> algo;
  if (name) {
    algo = named(*name);
    if (algo && digest_len(*algo) != bytes->size()) return std::nullopt;
  } else {
    algo = by_length(bytes->size());
  }
  if (!algo) return std::nullopt;
  return Hash{*algo, std::move(*bytes)};
}

}  // namespace jvr_engine::verify

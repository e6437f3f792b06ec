/*
 * Reads a digest a person typed or pasted, either named, as in "SHA-256: ..." or "md5=...", or as
 * bare hex. A name decides the algorithm and the length must agree with it; without one, the
 * length alone decides.
 */
#include "jvr_engine/verify/hash.hpp"

#include <algorithm>
#include <utility>

#include "kiln_text/ascii.hpp"
#include "kiln_text/hex.hpp"
#include "kiln_text/space.hpp"

namespace jvr_engine::verify {
namespace {

// Pasted text may carry no-break and other wide spaces around the digest.
std::string_view first_word(std::string_view text) {
  const auto words = kiln_text::unicode_words(text);
  return words.empty() ? std::string_view() : words.front();
}

bool name_char(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-';
}

std::optional<Algo> named(std::string_view name) {
  std::string key;
  for (char c : name) {
    // Dropping hyphens makes "SHA-256" and "sha256" the same key.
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
    // Works because the five lengths all differ: 64 hex digits are 32 bytes, so SHA-256.
    if (digest_len(algo) == len) return algo;
  }
  return std::nullopt;
}

}  // namespace

std::optional<Hash> Hash::parse(std::string_view text) {
  text = kiln_text::trim_unicode(text);
  std::optional<std::string_view> name;
  std::string_view value = text;
  if (const auto sep = text.find_first_of(":="); sep != std::string_view::npos) {
    const auto before = text.substr(0, sep);
    // A separator counts only after a plain name. In "deadbeef (note: x)" the text before the
    // colon holds a space, so the first word is read as a bare CRC-32. An empty name, as in
    // ":deadbeef", passes here but matches no algorithm and is refused below.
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

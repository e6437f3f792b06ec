/*
 * Picks one expected digest out of HTTP response headers. Hash::from_headers gathers every usable
 * value from four headers into one list, then keeps the one whose algorithm ranks highest in Algo.
 * An entry that is malformed, unknown or of the wrong length is passed over without spoiling the
 * others.
 */
#include "jvr_engine/verify/hash.hpp"

#include <algorithm>
#include <utility>

#include "kiln_text/ascii.hpp"
#include "kiln_text/base64.hpp"

namespace jvr_engine::verify {
namespace {

bool visible(std::string_view value) {
  // Bytes from 0x80 up fail whether char is signed or not: they are either negative or above 0x7f.
  return std::ranges::all_of(value, [](char c) { return (c >= 0x20 && c < 0x7f) || c == '\t'; });
}

std::vector<std::string_view> split(std::string_view text, char at) {
  std::vector<std::string_view> parts;
  for (;;) {
    const auto end = text.find(at);
    // With no separator left, end is npos and substr takes the rest. Empty parts are kept, so
    // "a,,b" gives three and an empty text gives one. The parts are views into the caller's text.
    parts.push_back(text.substr(0, end));
    if (end == std::string_view::npos) return parts;
    text.remove_prefix(end + 1);
  }
}

// Structured fields wrap the token in colons (":AAAA==:"); older headers send it bare.
std::optional<Hash> token(Algo algo, std::string_view text) {
  text = kiln_text::trim_ascii(text);
  while (!text.empty() && text.front() == ':')
    text.remove_prefix(1);
  while (!text.empty() && text.back() == ':')
    text.remove_suffix(1);
  auto bytes = kiln_text::base64_decode(text);
  // Valid Base64 of the wrong length is no digest: MD5 must decode to 16 bytes, SHA-256 to 32.
  if (!bytes || bytes->size() != digest_len(algo)) return std::nullopt;
  return Hash{algo, std::move(*bytes)};
}

std::optional<Algo> digest_name(std::string_view name) {
  const std::string key = kiln_text::ascii_lower(kiln_text::trim_ascii(name));
  if (key == "sha-512") return Algo::Sha512;
  if (key == "sha-256") return Algo::Sha256;
  if (key == "sha-1" || key == "sha") return Algo::Sha1;
  if (key == "md5") return Algo::Md5;
  return std::nullopt;
}

void digest_items(std::string_view value, std::vector<Hash>& found) {
  for (auto item : split(value, ',')) {
    item = kiln_text::trim_ascii(item);
    // Only the first '=' divides name from value, since Base64 padding may put more of them at the
    // end.
    const auto eq = item.find('=');
    if (eq == std::string_view::npos) continue;
    const auto algo = digest_name(item.substr(0, eq));
    if (!algo) continue;
    if (auto hash = token(*algo, item.substr(eq + 1))) found.push_back(std::move(*hash));
  }
}

}  // namespace

std::optional<Hash> Hash::from_headers(const http::Headers& headers) {
  std::vector<Hash> found;
  for (const char* header : {"repr-digest", "digest"}) {
    for (auto value : headers.get_all(header)) {
      if (visible(value)) digest_items(value, found);
    }
  }
  if (auto md5 = headers.get("content-md5"); md5 && visible(*md5)) {
    if (auto hash = token(Algo::Md5, *md5)) found.push_back(std::move(*hash));
  }
  for (auto value : headers.get_all("x-goog-hash")) {
    if (!visible(value)) continue;
    for (auto item : split(value, ',')) {
      item = kiln_text::trim_ascii(item);
      // The header can list other checksums beside MD5; those items are skipped.
      if (!item.starts_with("md5=")) continue;
      if (auto hash = token(Algo::Md5, item.substr(4))) found.push_back(std::move(*hash));
    }
  }
  std::optional<Hash> best;
  for (auto& hash : found) {
    // Relies on the order in which Algo declares its values. On a tie the later find wins, so an
    // x-goog-hash MD5 replaces one from content-md5.
    if (!best || hash.algo >= best->algo) best = std::move(hash);
  }
  return best;
}

}  // namespace jvr_engine::verify

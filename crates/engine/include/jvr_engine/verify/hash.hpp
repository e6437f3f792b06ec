#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "jvr_engine/http/headers.hpp"

namespace jvr_engine::verify {

// Checksum algorithms, weakest first: when several are offered the last one wins.
enum class Algo : std::uint8_t { Crc32, Md5, Sha1, Sha256, Sha512 };

// "CRC32", "MD5", "SHA-1", "SHA-256", "SHA-512": what sentences and events show.
std::string_view name(Algo algo);
std::size_t digest_len(Algo algo);
// "crc32", "md5", "sha1", "sha256", "sha512": the name in the text form.
std::string_view text_name(Algo algo);

struct Hash {
  Algo algo = Algo::Crc32;
  // digest_len(algo) bytes; a CRC-32 in big-endian order, so its hex reads as usually printed.
  std::vector<std::uint8_t> value;

  // What users paste: "sha256:<hex>", "SHA-256=<hex>", or bare hex whose length names the
  // algorithm; a file name after the digest is ignored.
  static std::optional<Hash> parse(std::string_view text);
  // The strongest checksum a server announced in Repr-Digest, Digest, Content-MD5 or
  // X-Goog-Hash.
  static std::optional<Hash> from_headers(const http::Headers& headers);

  // "crc32:1c291ca3": the text-form name, a colon and lower-case hex.
  std::string display() const;

  bool operator==(const Hash&) const = default;
};

}  // namespace jvr_engine::verify

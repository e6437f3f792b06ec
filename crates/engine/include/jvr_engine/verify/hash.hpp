#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

namespace jvr_engine::verify {

// Checksum algorithms, weakest first: when several are offered the last one wins.
enum class Algo : std::uint8_t { Crc32, Md5, Sha1, Sha256, Sha512 };

// "CRC32", "MD5", "SHA-1", "SHA-256", "SHA-512": what sentences and events show.
std::string_view name(Algo algo);
std::size_t digest_len(Algo algo);

struct Hash {
  Algo algo = Algo::Crc32;
  // digest_len(algo) bytes; a CRC-32 in big-endian order, so its hex reads as usually printed.
  std::vector<std::uint8_t> value;

  bool operator==(const Hash&) const = default;
};

}  // namespace jvr_engine::verify

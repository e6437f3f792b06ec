/*
 * Holds the fixed facts about each algorithm: its name for messages, its length in bytes and its
 * key in digest texts. Hash::display joins that key and the hex value, giving "md5:" and 32 digits
 * for MD5.
 */
#include "jvr_engine/verify/hash.hpp"
#include "kiln_text/hex.hpp"

namespace jvr_engine::verify {

std::string_view name(Algo algo) {
  switch (algo) {
    case Algo::Crc32:
      return "CRC32";
    case Algo::Md5:
      return "MD5";
    case Algo::Sha1:
      return "SHA-1";
    case Algo::Sha256:
      return "SHA-256";
    case Algo::Sha512:
      break;
  }
  return "SHA-512";
}

std::size_t digest_len(Algo algo) {
  switch (algo) {
    case Algo::Crc32:
      return 4;
    case Algo::Md5:
      return 16;
    case Algo::Sha1:
      return 20;
    case Algo::Sha256:
      return 32;
    case Algo::Sha512:
      break;
  }
  return 64;
}

// Hash::parse compares these with names it has lowercased and stripped of hyphens, so a key with a
// capital or a hyphen would never match.
std::string_view text_name(Algo algo) {
  switch (algo) {
    case Algo::Crc32:
      return "crc32";
    case Algo::Md5:
      return "md5";
    case Algo::Sha1:
      return "sha1";
    case Algo::Sha256:
      return "sha256";
    case Algo::Sha512:
      break;
  }
  return "sha512";
}

std::string Hash::display() const {
  return std::string(text_name(algo)) + ":" + kiln_text::hex_from_bytes(value);
}

}  // namespace jvr_engine::verify

#include "jvr_engine/verify/hash.hpp"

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

}  // namespace jvr_engine::verify

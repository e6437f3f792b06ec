// A checksum as users paste it or a checksum file's line gives it; what is read writes out in a
// form that reads back to the same checksum.

#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "jvr_engine/verify/hash.hpp"
#include "jvr_fuzz/input.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  namespace verify = jvr_engine::verify;
  const auto hash = verify::Hash::parse(jvr_fuzz::text_of(data, size));
  if (!hash) return 0;
  if (verify::Hash::parse(hash->display()) != hash) std::abort();
  return 0;
}

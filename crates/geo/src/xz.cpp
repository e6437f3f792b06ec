/*
 * Unpacks one xz stream held in memory, growing the output until the decoder reports the end of
 * the stream.
 */
#include "xz.hpp"

#include <lzma.h>

#include <cstdint>
#include <limits>

namespace jvr_geo {

std::optional<std::vector<std::uint8_t>> unpack_xz(std::span<const std::uint8_t> packed) {
  lzma_stream stream = LZMA_STREAM_INIT;
  if (lzma_stream_decoder(&stream, std::numeric_limits<std::uint64_t>::max(), 0) != LZMA_OK) {
    return std::nullopt;
  }
  // A first guess at the unpacked size: 4496 bytes for 100 packed ones.
  std::vector<std::uint8_t> out(packed.size() * 4 + 4096);
  stream.next_in = packed.data();
  stream.avail_in = packed.size();
  stream.next_out = out.data();
  stream.avail_out = out.size();
  lzma_ret ret = LZMA_OK;
  for (;;) {
    ret = lzma_code(&stream, LZMA_FINISH);
    if (ret != LZMA_OK) break;
    if (stream.avail_out == 0) {
      const std::size_t used = out.size();
      out.resize(used * 2);
      // resize may move the buffer, so the decoder gets a fresh pointer just past the bytes
      // already written.
      stream.next_out = out.data() + used;
      stream.avail_out = out.size() - used;
    }
  }
  const std::size_t produced = out.size() - stream.avail_out;
  lzma_end(&stream);
  if (ret != LZMA_STREAM_END) return std::nullopt;
  out.resize(produced);
  return out;
}

}  // namespace jvr_geo

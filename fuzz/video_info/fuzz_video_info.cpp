// yt-dlp's description of a video (its formats, HLS and DASH fragments, subtitles) read into
// the video the program offers.

#include <cstddef>
#include <cstdint>

#include "jvr_fuzz/input.hpp"
#include "jvr_tools/resolve/info.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  (void)jvr_tools::resolve::parse(jvr_fuzz::text_of(data, size));
  return 0;
}

// An HLS master playlist read into a video's formats, through the text rules it is read by.

#include <cstddef>
#include <cstdint>

#include "jvr_engine/url/url.hpp"
#include "jvr_fuzz/input.hpp"
#include "jvr_tools/manifest/read.hpp"
#include "jvr_tools/manifest/text.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const auto base = *jvr_engine::url::Url::parse("https://media.example/v/master.m3u8");
  const auto text = jvr_fuzz::text_of(data, size);
  const auto lines = jvr_tools::manifest::lines(text);
  if (!lines) return 0;
  (void)jvr_tools::manifest::drm(text, *lines);
  (void)jvr_tools::manifest::Master::parse(*lines, base, "master");
  return 0;
}

// An HLS master playlist read into a video's formats as the playlist reader does: the text rules,
// the master's formats, then the duration of the first format's media playlist and the video
// made of both. The input is the master; after a NUL byte, if any, the media playlist its first
// format names.

#include <cstddef>
#include <cstdint>

#include "jvr_engine/url/url.hpp"
#include "jvr_fuzz/input.hpp"
#include "jvr_tools/manifest/read.hpp"
#include "jvr_tools/manifest/text.hpp"
#include "manifest/build.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  namespace manifest = jvr_tools::manifest;
  static const auto base = *jvr_engine::url::Url::parse("https://media.example/v/master.m3u8");
  const auto input = jvr_fuzz::text_of(data, size);
  const auto cut = input.find('\0');
  const auto text = input.substr(0, cut);
  const auto media = cut == std::string_view::npos ? std::string_view{} : input.substr(cut + 1);
  (void)manifest::master_text(text);
  const auto duration = manifest::media_duration(media);
  const auto lines = manifest::lines(text);
  if (!lines) return 0;
  (void)manifest::drm(text, *lines);
  const auto master = manifest::Master::parse(*lines, base, "master");
  if (!master) return 0;
  (void)jvr_engine::url::Url::parse(master->formats.front().url);
  if (duration) (void)manifest::video_of(*master, *duration);
  return 0;
}

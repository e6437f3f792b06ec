// What the release services answer about a helper program: one release record, a list of them,
// and the checksum list published beside the files, as the updater reads them.

#include <cstddef>
#include <cstdint>

#include "jvr_fuzz/input.hpp"
#include "jvr_tools/gallery.hpp"
#include "jvr_tools/install.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const auto text = jvr_fuzz::text_of(data, size);
  if (const auto release = jvr_tools::parse_release(text)) {
    for (const auto& asset : release->assets)
      (void)jvr_tools::asset_named(release->assets, asset.name);
  }
  (void)jvr_tools::parse_releases(text);
  for (const auto name : {"yt-dlp", "yt-dlp_linux", "ffmpeg-master-latest-linux64-gpl.tar.xz"})
    (void)jvr_tools::sum_for(text, name);
  (void)jvr_tools::gallery::release(text);
  return 0;
}

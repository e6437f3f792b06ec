/*
 * Holds the download and program names for two Linux platforms and returns the row that matches
 * the processor the code is compiled for.
 */
#include "jvr_tools/names.hpp"

namespace jvr_tools {
namespace {

constexpr PlatformNames kPlatforms[] = {
    {"linux-x86_64",
     "yt-dlp_linux.zip",
     "yt-dlp_linux",
     "gallery-dl.bin",
     "-linux64-lgpl-",
     ".tar.xz",
     "ffmpeg",
     {"yt-dlp", "ffmpeg", "gallery-dl"}},
    {"linux-aarch64",
     "yt-dlp_linux_aarch64.zip",
     "yt-dlp_linux_aarch64",
     "gallery-dl.bin",
     "-linuxarm64-lgpl-",
     ".tar.xz",
     "ffmpeg",
     {"yt-dlp", "ffmpeg", "gallery-dl"}},
};

}  // namespace

const PlatformNames& platform_names() {
#if defined(__aarch64__)
  // The index relies on the row order in kPlatforms.
  return kPlatforms[1];
#else
  return kPlatforms[0];
#endif
}

}  // namespace jvr_tools

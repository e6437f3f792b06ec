#pragma once
// What the publishers call their builds for the platform this program runs on.

#include <string_view>

namespace jvr_tools {

struct PlatformNames {
  std::string_view platform;
  // yt-dlp's folder build: an archive holding the program beside "_internal".
  std::string_view ytdlp_archive;
  std::string_view ytdlp_program;
  // gallery-dl's one-file build, installed under its own name.
  std::string_view gallery_dl_program;
  // ffmpeg's builds: the kind marker, the archive's ending and the program in its "bin".
  std::string_view ffmpeg_marker;
  std::string_view ffmpeg_suffix;
  std::string_view ffmpeg_program;
  // The programs' names on PATH, by helper number.
  std::string_view system_names[3];
};

// The names of the platform this program was built for.
const PlatformNames& platform_names();

}  // namespace jvr_tools

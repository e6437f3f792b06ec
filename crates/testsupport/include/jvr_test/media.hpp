#pragma once
// Video made and read with Debian's ffmpeg, for the checks that compare frames rather than bytes.
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "jvr_test/child.hpp"

namespace jvr_test {

// The checksum of each decoded video frame, one a line, without ffmpeg's header lines: equal
// for two files that show the same pictures in the same order, whatever their container.
inline std::string decoded_frames(const std::filesystem::path& media) {
  Child child("/bin/sh", {"-c", "ffmpeg -v error -i \"$0\" -map 0:v -f framemd5 - | grep -v '^#'",
                          media.string()});
  std::string out = child.read_all(std::chrono::minutes(3));
  child.wait(std::chrono::minutes(1));
  return out;
}

// A 40-s HLS stream in `folder`: "index.m3u8" with its end, naming "piece000.ts" onwards, one
// a second. False when ffmpeg failed.
inline bool make_hls(const std::filesystem::path& folder) {
  std::filesystem::create_directories(folder);
  const std::string made =
      "cd '" + folder.string() +
      "' && ffmpeg -v error -f lavfi -i testsrc=size=64x48:rate=10:duration=40 "
      "-c:v mpeg2video -f hls -hls_time 1 -hls_list_size 0 "
      "-hls_segment_filename 'piece%03d.ts' index.m3u8";
  return std::system(made.c_str()) == 0;
}

}  // namespace jvr_test

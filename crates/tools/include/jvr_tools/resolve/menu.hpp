#pragma once
// The quality menu of a video, its subtitle offers, and the small language of format selectors
// the video jobs are handed.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "jvr_tools/resolve/info.hpp"

namespace jvr_tools::resolve {

struct Choice {
  std::optional<std::uint64_t> size;
  std::string label;
  std::string format;  // a yt-dlp selector, or a sound conversion such as "mp3:192"
  std::string ext;
  std::optional<std::string> codec;
  std::optional<std::string> range;
  std::optional<std::uint32_t> height;
  std::optional<std::uint32_t> fps;
  std::optional<std::uint32_t> kbps;
  bool approx = false;
  bool operator==(const Choice&) const = default;
};

struct SubChoice {
  std::string code;
  std::string name;
  bool automatic = false;
  bool operator==(const SubChoice&) const = default;
};

struct AudioOut {
  std::optional<std::string> quality;
  std::string codec;  // "mp3", "opus" or "flac"
  bool operator==(const AudioOut&) const = default;
};

// With ffmpeg, one line a height and MP3 conversions; without it, the files as they are.
std::vector<Choice> choices(const Video& video, bool ffmpeg);
std::vector<SubChoice> sub_choices(const Video& video, std::string_view language);

bool sound_only(std::string_view format, std::string_view ext);
bool original_sound(std::string_view format);
std::optional<AudioOut> audio_conversion(std::string_view format);
std::optional<std::string> mp3_quality(std::string_view format);
// Plain best-format alternatives prefer streams that need no HLS remuxing.
std::string without_remuxing(std::string_view format);

int picture_rank(const std::optional<std::string>& vcodec);
int sound_rank(const std::optional<std::string>& acodec);
std::optional<std::string> codec_name(const std::optional<std::string>& vcodec);
bool audio_container(std::string_view ext);
bool plain_id(std::string_view format_id);

}  // namespace jvr_tools::resolve

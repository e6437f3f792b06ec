#pragma once
// yt-dlp's information record of a page read into the program's video: its formats and its
// subtitle tracks. Sizes and the protection mark are read leniently, every other field strictly.

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace jvr_tools::resolve {

struct Format {
  std::string format_id;
  std::string ext;
  std::optional<std::uint32_t> height;
  std::optional<double> fps;
  std::optional<std::string> vcodec;
  std::optional<std::string> acodec;
  std::optional<double> tbr;
  std::optional<std::uint64_t> size;
  bool approx = false;  // the record gave no exact size
  std::optional<std::string> dynamic_range;
  std::optional<double> language_preference;
  std::optional<double> quality;
  std::optional<double> audio_channels;
  std::optional<double> preference;
  bool has_video = true;
  bool has_audio = true;
  bool m3u8 = false;
  bool operator==(const Format&) const = default;
};

struct Track {
  std::string lang;
  std::string name;
  bool operator==(const Track&) const = default;
};

struct Video {
  std::string title;
  std::optional<double> duration;
  std::vector<Format> formats;
  std::vector<Track> subtitles;
  std::vector<Track> automatic_captions;
  std::optional<std::string> language;
  bool direct = false;
  // Of a direct video: the address of its one stream, which may differ from the page's.
  std::optional<std::string> address;
  bool js_runtime_needed = false;
  bool operator==(const Video&) const = default;
};

// One subtitle file of a language.
struct RawSub {
  std::optional<std::string> name;
};

// None for anything but one readable record.
std::optional<Video> parse(std::string_view json);
std::vector<Track> tracks(const std::map<std::string, std::vector<RawSub>>& subs);
// Tracks named by their codes, for sources that give only codes.
std::vector<Track> unnamed_tracks(const std::vector<std::string>& codes);

}  // namespace jvr_tools::resolve

// The file-name rules of a video job's files in its folder.
#include <unicode/locid.h>
#include <unicode/unistr.h>

#include <algorithm>
#include <fstream>

#include "jvr_tools/video.hpp"
#include "jvr_tools/video_attempt.hpp"
#include "jvr_tools/video_files.hpp"
#include "kiln_os/regular_file.hpp"
#include "kiln_text/ascii.hpp"

namespace jvr_tools::video {
namespace {

namespace fs = std::filesystem;

constexpr std::string_view kMedia[] = {"mp4", "m4a",  "m4v", "webm", "weba", "mkv",  "mka",
                                       "mov", "flv",  "3gp", "ts",   "mp3",  "opus", "ogg",
                                       "oga", "flac", "wav", "aac",  "avi"};
constexpr std::string_view kFinalSubs[] = {"srt",  "vtt",  "ass",  "ssa",   "ttml",
                                           "srv1", "srv2", "srv3", "json3", "lrc"};
constexpr std::string_view kSideSubs[] = {"srt", "vtt", "ass", "ttml"};
constexpr std::string_view kSaved[] = {"mp4", "mkv", "webm", "mov", "m4v", "m4a", "mp3", "opus",
                                       "ogg", "oga", "flac", "wav", "aac", "flv", "3gp"};

// An exact comparison: the tables are in lower case and without dots, so callers lower the word
// and drop its dot first.
template <std::size_t N>
bool in(const std::string_view (&table)[N], std::string_view word) {
  return std::ranges::find(table, word) != std::end(table);
}

bool digit(char c) {
  return c >= '0' && c <= '9';
}

bool word_chars(std::string_view text) {
  return std::ranges::all_of(text, [](char c) {
    return digit(c) || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '-' || c == '_';
  });
}

// Recognises the part yt-dlp puts in the name of a single stream, such as "f137" or
// "fhls-audio-128". An f alone isn't enough: "final" has neither a digit next nor a known prefix,
// so a user's own "talk.final.mp4" isn't taken for a leftover.
bool format_tag(std::string_view part) {
  if (!part.starts_with('f')) return false;
  const auto rest = part.substr(1);
  if (rest.empty() || !word_chars(rest)) return false;
  if (digit(rest[0])) return true;
  for (std::string_view prefix : {"hls-", "dash-", "http-"}) {
    if (rest.starts_with(prefix)) return std::ranges::any_of(rest.substr(prefix.size()), digit);
  }
  return false;
}

bool fragment(std::string_view part) {
  constexpr std::string_view kFrag = "part-frag";
  if (!part.starts_with(kFrag) || part.size() == kFrag.size()) return false;
  return std::ranges::all_of(part.substr(kFrag.size()), digit);
}

std::string lowered(const fs::path& name) {
  std::string out;
  icu::UnicodeString::fromUTF8(name.string()).toLower(icu::Locale::getRoot()).toUTF8String(out);
  return out;
}

// Keeps empty parts, as yt_dlp_leftover goes by their number: "f137.mp4.part" gives three parts,
// "mp4." gives "mp4" and an empty one, and empty text gives one empty part.
std::vector<std::string> split_dots(std::string_view text) {
  std::vector<std::string> parts;
  while (true) {
    const auto dot = text.find('.');
    parts.emplace_back(text.substr(0, dot));
    if (dot == std::string_view::npos) break;
    text.remove_prefix(dot + 1);
  }
  return parts;
}

bool ends_in_trace(std::string_view name) {
  return name.ends_with(".jvr.json") || name.ends_with(".jvr.part") ||
         name.ends_with(".jvr.pieces");
}

// A video file that holds the MPEG transport stream its pieces were joined into: the run that
// joined them ended before yt-dlp made the video of it.
bool joined_only(const fs::path& file) {
  const std::string ext = kiln_text::ascii_lower(file.extension().string());
  // Only these two endings are tested, because a transport stream under its own .ts name is no
  // sign of an interrupted run.
  if (ext != ".mp4" && ext != ".m4a") return false;
  const auto head = kiln_os::read_head(file, 8192);
  return head && content_ext(*head) == "ts";
}

}  // namespace

// Tells whether a download under this name was interrupted. If the file exists, its content or a
// companion with the full name plus an ending decides. If not, any leftover with the same stem is
// enough: for a missing "talk.mp4", "talk.f137.mp4.part" counts. A folder that can't be read gives
// false.
bool cut_off(const fs::path& folder, std::string_view name) {
  const fs::path file = folder / std::string(name);
  std::error_code ec;
  if (fs::exists(file, ec)) {
    if (joined_only(file)) return true;
    for (std::string_view own : {".jvr.json", ".jvr.part", ".jvr.pieces", ".part", ".ytdl"})
      if (fs::exists(folder / (std::string(name) + std::string(own)), ec)) return true;
    return false;
  }
  const std::string prefix = lowered(fs::path(std::string(name)).stem()) + ".";
  for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
    const std::string entry = lowered(it->path().filename());
    if (!entry.starts_with(prefix)) continue;
    if (ends_in_trace(entry) ||
        yt_dlp_leftover(split_dots(std::string_view(entry).substr(prefix.size()))))
      return true;
  }
  return false;
}

bool media_ext(std::string_view ext) {
  return in(kMedia, ext);
}

// Judges the lowered parts after the stem. {"temp","mp4"} and {"f137","mp4"} are unfinished though
// they end like videos, whereas {"mp4"} alone is a finished file and gives false. own_files builds
// on this, so a wider rule here would also widen its list.
bool yt_dlp_leftover(const std::vector<std::string>& parts) {
  if (parts.size() == 2 && parts[0] == "temp") return media_ext(parts[1]);
  if (parts.size() == 2 && format_tag(parts[0])) return media_ext(parts[1]);
  if (parts.size() == 4 && format_tag(parts[0]) && parts[2] == "jvr" &&
      (parts[3] == "part" || parts[3] == "json"))
    return media_ext(parts[1]);
  std::vector<std::string> rest = parts;
  // The tag is optional in the remaining forms, so it is dropped first:
  // {"f137","mp4","part-frag3","part"} becomes {"mp4","part-frag3","part"} and passes the test for
  // three parts.
  if (!rest.empty() && format_tag(rest[0])) rest.erase(rest.begin());
  if (rest.size() == 2 && (rest[1] == "part" || rest[1] == "ytdl")) return media_ext(rest[0]);
  if (rest.size() == 2) return media_ext(rest[0]) && fragment(rest[1]);
  if (rest.size() == 3) return rest[2] == "part" && media_ext(rest[0]) && fragment(rest[1]);
  return false;
}

// Looks for the template's name with each known ending and returns the newest regular file, for a
// run that didn't give a usable path.
std::optional<fs::path> saved_by_name(const proc::Args& download_args) {
  const auto at = template_of(download_args);
  if (!at) return std::nullopt;
  std::optional<fs::path> best;
  std::optional<fs::file_time_type> best_time;
  for (std::string_view ext : kSaved) {
    // The ending is appended, not replaced, so a title with a dot such as "Part 1.5" keeps its
    // last piece.
    const fs::path candidate = at->first / (at->second + "." + std::string(ext));
    std::error_code ec;
    if (!fs::is_regular_file(candidate, ec)) continue;
    std::optional<fs::file_time_type> time;
    if (auto t = fs::last_write_time(candidate, ec); !ec) time = t;
    // On equal times the later ending in the table wins. A file whose time can't be read doesn't
    // displace one with a known time.
    if (!best || (time && (!best_time || *time >= *best_time)) || (!time && !best_time)) {
      best = candidate;
      best_time = time;
    }
  }
  return best;
}

// Lists the files in the folder that belong to this stem, compared without regard to case. Without
// with_finals these are leftovers alone; with it, finished videos and subtitles such as
// "talk.en.vtt" are added. The stem must come without its ending, as it isn't shortened here the
// way cut_off does it.
std::vector<fs::path> own_files(const fs::path& folder, std::string_view stem, bool with_finals) {
  std::vector<fs::path> out;
  const std::string prefix = lowered(fs::path(std::string(stem))) + ".";
  std::error_code ec;
  for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
    // A separate error code, so an entry that can't be examined doesn't end the loop, which stops
    // on ec.
    std::error_code kind;
    if (it->is_symlink(kind) || it->is_directory(kind)) continue;
    const std::string name = lowered(it->path().filename());
    if (!name.starts_with(prefix)) continue;
    const auto parts = split_dots(std::string_view(name).substr(prefix.size()));
    bool own = yt_dlp_leftover(parts);
    if (!own && with_finals) {
      own = (parts.size() == 2 && !parts[0].empty() && word_chars(parts[0]) &&
             in(kFinalSubs, parts[1])) ||
            (parts.size() == 1 && media_ext(parts[0]));
    }
    if (own) out.push_back(it->path());
  }
  return out;
}

// Finds subtitle files beside a video: for "talk.mp4" both "talk.srt" and "talk.en.SRT" count. The
// stem has to match in case, the ending doesn't.
std::vector<fs::path> side_files(const fs::path& video) {
  std::vector<fs::path> out;
  if (!video.has_parent_path() || video.stem().empty()) return out;
  const std::string prefix = video.stem().string() + ".";
  std::error_code ec;
  for (fs::directory_iterator it(video.parent_path(), ec), end; !ec && it != end;
       it.increment(ec)) {
    const fs::path& path = it->path();
    std::error_code kind;
    if (path == video || !fs::is_regular_file(path, kind)) continue;
    if (!path.filename().string().starts_with(prefix)) continue;
    const std::string ext = kiln_text::ascii_lower(path.extension().string());
    if (ext.size() > 1 && in(kSideSubs, std::string_view(ext).substr(1))) out.push_back(path);
  }
  // A directory is listed in no fixed order; sorting gives the same result each time.
  std::ranges::sort(out);
  return out;
}

}  // namespace jvr_tools::video

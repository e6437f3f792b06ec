#pragma once
// JSON values the runner puts into its answers for video and torrent subcommands.

#include <cstdint>
#include <filesystem>
#include <span>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

namespace jvr_cli {

// Subtitles of one language that did not end up inside the video.
struct SubtitleProblem {
  std::string code;  // the language code
  std::string name;  // the language's name
  std::string reason;
  bool beside = false;  // they came on a second try and lie beside the video
};

// One entry of a torrent's file list.
struct TorrentFileEntry {
  std::filesystem::path path;  // relative to the torrent's folder
  std::uint64_t size = 0;
  bool padding = false;
};

// One {"beside", "code", "name", "reason"} object per problem, in order.
std::vector<nlohmann::json> subtitle_problem_values(std::span<const SubtitleProblem> problems);

// One {"index", "path", "size"} object per file that is not padding; the index counts the
// padding files too, so that it names the entry in the torrent's own list.
std::vector<nlohmann::json> torrent_file_values(std::span<const TorrentFileEntry> files);

}  // namespace jvr_cli

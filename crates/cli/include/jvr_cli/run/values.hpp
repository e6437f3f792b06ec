#pragma once
// JSON values the runner puts into its answers for video and torrent subcommands.

#include <span>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "jvr_torrent/meta.hpp"

namespace jvr_cli {

// Subtitles of one language that did not end up inside the video.
struct SubtitleProblem {
  std::string code;  // the language code
  std::string name;  // the language's name
  std::string reason;
  bool beside = false;  // they came on a second try and lie beside the video
};

// One {"beside", "code", "name", "reason"} object per problem, in order.
std::vector<nlohmann::json> subtitle_problem_values(std::span<const SubtitleProblem> problems);

// One {"index", "path", "size"} object per file that is not padding; the index counts the
// padding files too, so that it names the entry in the torrent's own list.
std::vector<nlohmann::json> torrent_file_values(std::span<const jvr_torrent::FileEntry> files);

}  // namespace jvr_cli

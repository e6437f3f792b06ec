/*
 * Turns subtitle problems and torrent files into JSON values, in the order given and without
 * changing the input.
 */
#include "jvr_cli/run/values.hpp"

namespace jvr_cli {

std::vector<nlohmann::json> subtitle_problem_values(std::span<const SubtitleProblem> problems) {
  std::vector<nlohmann::json> values;
  values.reserve(problems.size());
  for (const SubtitleProblem& problem : problems) {
    values.push_back({{"code", problem.code},
                      {"name", problem.name},
                      {"reason", problem.reason},
                      {"beside", problem.beside}});
  }
  return values;
}

std::vector<nlohmann::json> torrent_file_values(std::span<const jvr_torrent::FileEntry> files) {
  std::vector<nlohmann::json> values;
  for (std::size_t index = 0; index < files.size(); ++index) {
    const jvr_torrent::FileEntry& file = files[index];
    // Padding is left out but still uses up its index: with padding at 1 of three files, the
    // values carry 0 and 2, their positions in the full list.
    if (file.padding) continue;
    values.push_back({{"index", index}, {"path", file.path}, {"size", file.size}});
  }
  return values;
}

}  // namespace jvr_cli

#pragma once
// A video or gallery job's progress in the engine's snapshot form, so the list, the status
// texts and the progress window treat such jobs like engine runs.

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "jvr_engine/download/snapshot.hpp"
#include "jvr_engine/server/seen.hpp"
#include "jvr_engine/url/url.hpp"

namespace skerrydownloadmanager::model {

// What a video or gallery job reports; the job's component fills it from its own progress.
struct ToolProgress {
  enum class State : std::uint8_t { Running, Done, Failed, Stopped };
  // A view of the engine fetch the job runs.
  struct Fetch {
    jvr_engine::url::Url url;
    std::optional<jvr_engine::server::Server> server;
    std::vector<jvr_engine::download::SegmentView> segments;
    std::vector<jvr_engine::download::ConnView> conns;
  };

  State state = State::Running;
  std::filesystem::path final_path;  // when Done
  std::string message;               // when Failed
  std::optional<std::uint64_t> size;
  std::optional<double> merge_fraction;  // only while picture and sound are joined
  std::uint64_t downloaded = 0;
  double speed = 0;  // bytes per second
  std::vector<std::pair<std::chrono::system_clock::time_point, std::string>> lines;
  // The part files left to be joined, when the job says.
  std::optional<std::vector<std::filesystem::path>> parts;
  std::optional<Fetch> fetch;
  // The path of a failure the helper reported as a path too long.
  std::optional<std::filesystem::path> too_long;
};

jvr_engine::download::Snapshot tool_snapshot(const ToolProgress& progress,
                                             const jvr_engine::url::Url& item_url);
// The failure text of a failed video or gallery job.
std::string merge_failure(const ToolProgress& progress);

}  // namespace skerrydownloadmanager::model

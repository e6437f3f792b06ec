#pragma once
// One yt-dlp download run of a video job: the marker lines it reads from yt-dlp's output, the
// byte counter they feed and the watcher of a merge's output file.

#include <cstdint>
#include <expected>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>
#include <variant>
#include <vector>

#include "jvr_tools/video.hpp"

namespace jvr_tools::video {

inline constexpr std::string_view kProgressTemplate =
    "download:JVRP %(progress.downloaded_bytes)s %(progress.total_bytes)s "
    "%(progress.total_bytes_estimate)s %(progress.speed)s %(info.format_id)s";
inline constexpr std::string_view kAfterMove = "after_move:JVRF %(filepath)s";
// A field yt-dlp does not know is left out, not printed as "NA".
inline constexpr std::string_view kFormat = "video:JVRQ %(format_id)s %(resolution|)s";
inline constexpr std::string_view kPostProcess = "post_process:JVRM %(filepath)s";

// The byte counter of one download run.
struct Meter {
  std::optional<std::uint64_t> expected;
  std::optional<std::string> announced;
  std::optional<std::string> current_format;
  std::uint64_t parts = 0;
  std::uint64_t finished = 0;
  std::uint64_t size = 0;
  std::uint64_t downloaded = 0;
  double ratio = 0;
  bool whole = false;
  bool fresh = true;

  explicit Meter(std::optional<std::uint64_t> expected_size)
      : expected(expected_size && *expected_size != 0 ? expected_size : std::nullopt) {}
  // One "JVRP" payload; the caller holds the progress lock.
  void line(std::string_view payload, Progress& progress);
};

// Whether the chosen text's formats are merged ("137+140 1920x1080").
bool several_streams(std::string_view chosen);
// The watched file of a "JVRM" payload: "clip.mp4" is written as "clip.temp.mp4".
std::filesystem::path merge_output(const std::filesystem::path& payload);
// The merge estimate after the watched file reached `size` bytes.
void merge_step(Progress& progress, std::uint64_t size);

struct Ran {
  std::vector<std::string> warnings;
  std::string message;
  std::optional<std::filesystem::path> saved;
  std::optional<std::string> chosen;
  std::optional<std::filesystem::path> unfinished;
  std::expected<int, std::string> status = std::unexpected(std::string("yt-dlp stopped"));
  bool succeeded() const { return status && *status == 0; }
};
struct RunStopped {};
using RunResult = std::variant<std::string, RunStopped, Ran>;

// Runs yt-dlp on the stored information file until it ends, blocking the calling thread.
RunResult run(const std::filesystem::path& program, const proc::Args& args,
              const std::filesystem::path& info, Locked& progress, Slot& process, Meter* meter);

}  // namespace jvr_tools::video

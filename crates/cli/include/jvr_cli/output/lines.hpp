#pragma once
// The lines a download prints, in text and as JSON objects.

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json_fwd.hpp>

#include "jvr_engine/download/snapshot.hpp"

namespace jvr_cli {

// Bytes in MiB with two decimals and " MB": 1048576 gives "1.00 MB".
std::string mb(std::uint64_t bytes);

// One progress sample of a run.
struct Progress {
  std::uint64_t downloaded = 0;
  std::optional<std::uint64_t> size;
  std::uint64_t speed = 0;      // bytes per second
  std::size_t connections = 0;  // receiving data
  std::size_t segments = 0;

  bool operator==(const Progress&) const = default;
};

Progress progress_of(const jvr_engine::download::Snapshot& snapshot, std::uint64_t speed);

// Begins with "\r" and has no line end, so that the next one overwrites it.
std::string progress_line(const Progress& progress);
nlohmann::json progress_object(const Progress& progress);

// Each with its line end.
std::string saved_line(const jvr_engine::download::Outcome& outcome, double seconds);
nlohmann::json done_object(const jvr_engine::download::Outcome& outcome, double seconds);
std::string paused_lines(const std::filesystem::path& state);
nlohmann::json paused_object(const std::optional<std::filesystem::path>& state);
std::string through_line(std::string_view service);
nlohmann::json through_object(std::string_view service);
std::string warning_line(std::string_view message);

inline constexpr std::string_view kPausing = "\npausing…\n";
// A stopped run that keeps no state file.
inline constexpr std::string_view kCannotResume =
    "stopped. this download can't be resumed: getting it again starts over\n";
// A helper job stopped by a signal, what it saved kept.
inline constexpr std::string_view kStoppedToContinue = "stopped. continue with the same command\n";

}  // namespace jvr_cli

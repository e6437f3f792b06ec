/*
 * Builds the texts and JSON objects that report a download's progress, completion, pause, service
 * and warnings; nothing is printed here. progress_of condenses an engine snapshot into a Progress,
 * from which progress_line and progress_object make the readable and the JSON form. In the JSON
 * objects an unknown value becomes null, so its key is still present.
 */
#include "jvr_cli/output/lines.hpp"

#include <algorithm>
#include <charconv>
#include <cmath>

#include <nlohmann/json.hpp>

namespace jvr_cli {
namespace {

// std::to_chars ignores the locale, so the decimal separator is a point everywhere.
std::string fixed(double value, int decimals) {
  char buffer[64];
  auto end =
      std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed, decimals);
  return std::string(buffer, end.ptr);
}

std::string padded(std::string text, std::size_t width) {
  if (text.size() < width) text.insert(0, width - text.size(), ' ');
  return text;
}

nlohmann::json optional_size(const std::optional<std::uint64_t>& size) {
  if (size) return *size;
  return nullptr;
}

// JSON has no infinity or NaN.
nlohmann::json finite(double value) {
  if (std::isfinite(value)) return value;
  return nullptr;
}

}  // namespace

std::string mb(std::uint64_t bytes) {
  // One MB here is 1024 * 1024 bytes: 1572864 bytes read "1.50 MB".
  return fixed(static_cast<double>(bytes) / 1048576.0, 2) + " MB";
}

Progress progress_of(const jvr_engine::download::Snapshot& snapshot, std::uint64_t speed) {
  Progress progress;
  progress.downloaded = snapshot.downloaded;
  progress.size = snapshot.size;
  progress.speed = speed;
  const auto rows = jvr_engine::download::shown_conns(snapshot);
  // Only rows in the Receiving state count, so the number can be lower than the rows shown.
  progress.connections =
      static_cast<std::size_t>(std::count_if(rows.begin(), rows.end(), [](const auto& conn) {
        return conn.status.template is<jvr_engine::download::ConnStatus::Receiving>();
      }));
  progress.segments = snapshot.segments.size();
  return progress;
}

std::string progress_line(const Progress& progress) {
  // The carriage return moves back to the start of the line, so each update overwrites the one
  // before.
  std::string line = "\r";
  if (progress.size) {
    // The divisor is at least 1, so an empty file with nothing downloaded shows 0.0 instead of
    // dividing by zero. With 512 of 2048 bytes the result is 25.0, padded to " 25.0% "; "100.0"
    // fills all five places, so the columns after it stay put.
    const double percent = 100.0 * static_cast<double>(progress.downloaded) /
                           static_cast<double>(std::max<std::uint64_t>(*progress.size, 1));
    line += padded(fixed(percent, 1), 5) + "% ";
  }
  line += mb(progress.downloaded);
  line += " / ";
  line += progress.size ? mb(*progress.size) : "?";
  line += "  ";
  line += mb(progress.speed);
  line += "/s  conns " + std::to_string(progress.connections);
  line += "  segs " + std::to_string(progress.segments);
  // Trailing spaces wipe up to three characters left over from a longer earlier line.
  line += "   ";
  return line;
}

nlohmann::json progress_object(const Progress& progress) {
  nlohmann::json object = nlohmann::json::object();
  object["event"] = "progress";
  object["downloaded"] = progress.downloaded;
  object["size"] = optional_size(progress.size);
  object["speed"] = progress.speed;
  object["connections"] = progress.connections;
  object["segments"] = progress.segments;
  return object;
}

std::string saved_line(const jvr_engine::download::Outcome& outcome, double seconds) {
  // The text brings its own newline, unlike progress_line, so a caller must not add another.
  return "saved " + outcome.path.string() + " (" + mb(outcome.size) + ") in " + fixed(seconds, 1) +
         "s\n";
}

nlohmann::json done_object(const jvr_engine::download::Outcome& outcome, double seconds) {
  nlohmann::json object = nlohmann::json::object();
  object["event"] = "done";
  object["path"] = outcome.path.string();
  object["size"] = outcome.size;
  object["seconds"] = finite(seconds);
  return object;
}

std::string paused_lines(const std::filesystem::path& state) {
  // The quotes keep a path with spaces together as one argument when the command is pasted into a
  // shell.
  return "paused. continue with:\n  skerrydownloadmanager-cli resume \"" + state.string() + "\"\n";
}

nlohmann::json paused_object(const std::optional<std::filesystem::path>& state) {
  nlohmann::json object = nlohmann::json::object();
  object["event"] = "paused";
  // Both arms are spelled as json because the conditional operator needs a common type.
  object["state"] = state ? nlohmann::json(state->string()) : nlohmann::json(nullptr);
  return object;
}

std::string through_line(std::string_view service) {
  return "through " + std::string(service) + "\n";
}

nlohmann::json through_object(std::string_view service) {
  nlohmann::json object = nlohmann::json::object();
  object["event"] = "through";
  object["service"] = std::string(service);
  return object;
}

std::string warning_line(std::string_view message) {
  return "warning: " + std::string(message) + "; downloading the address itself\n";
}

}  // namespace jvr_cli

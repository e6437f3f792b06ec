#pragma once
// The crash report: the text a user reads and attaches to an issue, and its file in the crashes
// folder. Made in the crash monitor for every incident: a crash, a panic, a frozen window or an
// exit that nothing caught.

#include <chrono>
#include <cstdint>
#include <expected>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "jvr_crash/report/reading.hpp"

namespace jvr_crash::report {

// What a report is made of besides its kind and the notes.
struct Sources {
  std::filesystem::path data;                 // the data folder: its log and its crashes folder
  std::optional<std::filesystem::path> dump;  // the dump the report is about
  std::optional<Analysis> analysis;           // the dump's, when it could be read
  std::chrono::system_clock::time_point now;  // the report's time
  std::optional<std::string> home;            // the user's folder, hidden in the text

  // Now, and HOME from the environment when it is set and valid UTF-8.
  static Sources here(std::filesystem::path data);
  // The dump's analysis, or its failure logged and the report made without one.
  void take(std::expected<Analysis, std::string> read);
};

// One made report.
struct Made {
  std::optional<Analysis> analysis;
  protocol::Notes notes;
  std::string text;  // exactly as written to the file
  std::string signature;
  std::filesystem::path path;  // may name no file when it could not be written
  std::optional<std::filesystem::path> dump;
  Kind kind = Kind::Crash;

  // The frozen window's thread of the analysis, for a freeze report with a freeze note.
  const Thread* frozen_window_thread() const;
};

// Builds the text and writes the file: beside the dump with the extension "txt", or, without
// a dump, a new file named by the kind and the local time in the crashes folder. Never fails:
// an unwritable file still gives the made report.
Made make(Kind kind, protocol::Notes notes, Sources sources);

// The report text of an input, before the user's folder is hidden.
std::string text(Kind kind, const Input& input);

// Every occurrence of the user's folder (longer than 2 bytes), in both slash forms, as "~".
std::string scrub(std::string text, const std::optional<std::string>& home);
// A log line with each URL's user name, password, query and fragment left out, so that what
// the report quotes of the log carries no credential or signed token.
std::string hide_url_secrets(std::string_view line);

// A source path from the program's own tree or the runtime's headers, from there on.
std::string short_path(std::string_view file);
// "59 s", "1 min 0 s", "25 h 1 min".
std::string duration(std::uint64_t seconds);
// "0x…" and at least 12 hexadecimal digits.
std::string module_address(std::uint64_t base);
// The time text as written in reports: "2026-03-05T13:07:09Z".
std::string rfc3339(std::chrono::system_clock::time_point at);

}  // namespace jvr_crash::report

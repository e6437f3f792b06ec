#pragma once
// The notes the GUI program sends its crash monitor over the dump server's socket, and the one
// record the monitor folds them into. Payloads are compact JSON objects; the monitor also takes
// the positional array form, skips keys it does not know, and drops a note that has a key twice,
// a value of the wrong type or a required key missing.

#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "jvr_crash/protocol/kind.hpp"

namespace jvr_crash::protocol {

// Note kinds as the program hands them to the dump server (which shifts them past its own).
inline constexpr std::uint32_t kSessionNote = 1;
inline constexpr std::uint32_t kPanicNote = 2;
inline constexpr std::uint32_t kFreezeNote = 3;
inline constexpr std::uint32_t kAnswersAgainNote = 4;
inline constexpr std::uint32_t kClosingNote = 5;
inline constexpr std::uint32_t kAppStateNote = 6;

// Who the GUI program is; sent after connecting and again once the renderer is known.
struct Session {
  std::string version;
  std::string commit;
  std::string install;
  std::string os;
  std::string os_version;
  std::string arch;
  std::string language;
  bool dark = false;
  std::uint32_t pid = 0;
  std::string exe;
  std::int64_t started = 0;  // Unix seconds
  std::string renderer;      // optional in a note: missing reads as empty
  bool operator==(const Session&) const = default;
};

// The first panic of the process.
struct Panic {
  std::string message;
  std::string location;  // file:line:column
  std::string thread;
  std::string backtrace;
  bool operator==(const Panic&) const = default;
};

// What the window thread did between the watchdog's first sample of a frame and the freeze.
struct Busy {
  std::uint64_t wall_ms = 0;
  std::uint64_t cpu_ms = 0;
  std::optional<std::uint64_t> faults;  // page faults of the whole process
  bool operator==(const Busy&) const = default;
};

struct Freeze {
  std::uint32_t ui_thread = 0;  // 0: none recorded
  bool main = false;
  std::uint64_t seconds = 0;
  std::optional<Busy> busy;
  std::string step;
  bool operator==(const Freeze&) const = default;
};

// A small picture of the program's state; `scale` compares as a float, so NaN equals nothing.
struct AppState {
  std::uint64_t downloads = 0;
  std::uint64_t running = 0;
  std::uint64_t queues = 0;
  std::vector<std::string> windows;  // ascending byte order
  float scale = 1;
  bool operator==(const AppState&) const = default;
};

// Compact JSON in the keys' table order; a scale that is not finite is written as null.
std::string write(const Session& note);
std::string write(const Panic& note);
std::string write(const Freeze& note);
std::string write(const AppState& note);

// One payload read strictly; the error says why the note is unreadable.
std::expected<Session, std::string> read_session(std::string_view payload);
std::expected<Panic, std::string> read_panic(std::string_view payload);
std::expected<Freeze, std::string> read_freeze(std::string_view payload);
std::expected<AppState, std::string> read_app_state(std::string_view payload);

// What the monitor knows of its GUI program. The newest readable note of a kind wins; an
// unreadable one changes nothing.
struct Notes {
  std::optional<Freeze> freeze;
  std::optional<Session> session;
  std::optional<Panic> panic;
  std::optional<AppState> app_state;
  bool answered_again = false;   // the window answered since the last freeze note
  bool closing = false;          // a clean exit was announced
  bool freeze_dump_due = false;  // a freeze note came since the last dump

  // Folds one note in; kinds other than 1 to 6 are ignored.
  void take(std::uint32_t kind, std::string_view payload);
  // The kind the next dump is named and reported as.
  Kind dump_kind() const;
  void dump_done() { freeze_dump_due = false; }

  bool operator==(const Notes&) const = default;
};

}  // namespace jvr_crash::protocol

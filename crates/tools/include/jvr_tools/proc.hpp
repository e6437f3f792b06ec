#pragma once
// Runs the helper programs (yt-dlp, gallery-dl, ffmpeg and the small probes) as supervised
// children: their whole process tree ends with the `Spawned` that owns them, and their
// standard error is read to its end for the last lines and the warnings.

#include <atomic>
#include <chrono>
#include <cstdint>
#include <deque>
#include <expected>
#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>
#include <utility>
#include <variant>
#include <vector>

#include "jvr_platform/process_tree.hpp"

namespace jvr_tools::proc {

// A prepared helper run: the program, its arguments and the changes to its environment.
using Command = jvr_platform::TreeCommand;

class ProcError {
 public:
  struct BadArgument {
    bool operator==(const BadArgument&) const = default;
  };
  // The traffic route cannot be used; the network layer's own sentence.
  struct Adapter {
    std::string text;
    bool operator==(const Adapter&) const = default;
  };
  struct Timeout {
    std::string tool;
    bool operator==(const Timeout&) const = default;
  };
  struct Failed {
    std::string tool;
    std::string message;
    bool operator==(const Failed&) const = default;
  };
  struct Start {
    std::string tool;
    std::error_code error;
    bool operator==(const Start&) const = default;
  };
  struct PathTooLong {
    std::filesystem::path path;
    bool operator==(const PathTooLong&) const = default;
  };
  // Ended by one of the bounds it runs under, or by a signal: running it again ends the same.
  struct Stopped {
    enum class Why : std::uint8_t { Memory, Cpu, Output, Signal };
    std::string tool;
    Why why = Why::Signal;
    std::uint64_t amount = 0;  // MB of memory, seconds, MB of output, or the signal's number
    bool operator==(const Stopped&) const = default;
  };
  using Kind = std::variant<BadArgument, Adapter, Timeout, Failed, Start, PathTooLong, Stopped>;

  ProcError(Kind kind) : kind_(std::move(kind)) {}  // NOLINT(google-explicit-constructor)
  const Kind& kind() const { return kind_; }
  // The user's sentence.
  std::string message() const;
  bool operator==(const ProcError&) const = default;

 private:
  Kind kind_;
};

template <typename T>
using Result = std::expected<T, ProcError>;

// The bounds every helper runs under. The address space leaves yt-dlp ten times what it takes
// for the record of a ten-hour stream of 2-s pieces in eleven qualities (about 200 MB), and a
// JavaScript runtime it starts room for its code reservations (node needs more than 500 MB).
inline constexpr std::uint64_t kHelperMemoryMb = 2048;
// A look-up's processor time; its clock limit is longer.
inline constexpr std::uint64_t kLookUpCpuSeconds = 60;
// The most a run-to-completion reads of a helper's standard output: five times that record.
inline constexpr std::uint64_t kLongestOutputMb = 64;
jvr_platform::TreeBounds helper_bounds();
// Whether the helper was ended by a bound or a signal, so that asking again is futile.
bool bounded(const ProcError& error);

// What the standard-error reader shares with the `Spawned`.
struct StderrLines {
  std::mutex tail_lock;
  std::deque<std::string> tail;  // the newest lines, at most 20
  std::mutex warnings_lock;
  std::vector<std::string> warnings;  // at most 50
  std::atomic<bool> done{false};
};

class Spawned {
 public:
  Spawned(jvr_platform::ProcessTree child, std::string tool, std::shared_ptr<StderrLines> lines,
          jvr_platform::TreeBounds bounds = {})
      : child_(std::move(child)),
        tool_(std::move(tool)),
        lines_(std::move(lines)),
        bounds_(bounds) {}

  // The child; its standard output is left for the caller to read.
  jvr_platform::ProcessTree& child() { return child_; }
  const std::string& tool() const { return tool_; }
  // Ends the helper and everything it started, and reaps it. Safe to call more than once.
  void kill() { child_.kill(); }
  // Waits up to 2 s for the standard-error reader to reach the end.
  void settle() const;
  std::vector<std::string> warnings() const;
  // The error for a helper that ended badly: the bound or signal that ended it, else its last
  // "ERROR:" line, or its last line. What it left running is ended first.
  ProcError failure();

 private:
  jvr_platform::ProcessTree child_;
  std::string tool_;
  std::shared_ptr<StderrLines> lines_;
  jvr_platform::TreeBounds bounds_;
};

// Starts the helper under its command's bounds, each one not given being `helper_bounds()`'s.
Result<Spawned> spawn(Command command, std::string_view tool);

struct Output {
  std::string out;  // standard output's bytes
  std::vector<std::string> warnings;
};
// Runs the helper to its end within the limit, blocking the calling thread; it runs under the
// look-up's processor time unless the command names its own, and an output larger than
// `longest` bytes ends it.
Result<Output> output_warned(Command command, std::string_view tool,
                             std::chrono::milliseconds limit,
                             std::uint64_t longest = kLongestOutputMb << 20);
Result<std::string> output(Command command, std::string_view tool, std::chrono::seconds limit);

// The text, unless it holds a carriage return, a line feed or a NUL.
Result<std::string> safe(std::string_view text);
// Whether a yt-dlp message says that browser cookies could not be read.
bool cookie_trouble(std::string_view text);
// The PATH the child of this command would see, made of usable folders only.
void with_usable_path(Command& command);

}  // namespace jvr_tools::proc

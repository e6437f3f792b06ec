#pragma once
// Runs the helper programs (yt-dlp, gallery-dl, ffmpeg and the small probes) as supervised
// children: their whole process tree ends with the `Spawned` that owns them, and their
// standard error is read to its end for the last lines and the warnings.

#include <atomic>
#include <chrono>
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
  using Kind = std::variant<BadArgument, Adapter, Timeout, Failed, Start, PathTooLong>;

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
  Spawned(jvr_platform::ProcessTree child, std::string tool, std::shared_ptr<StderrLines> lines)
      : child_(std::move(child)), tool_(std::move(tool)), lines_(std::move(lines)) {}

  // The child; its standard output is left for the caller to read.
  jvr_platform::ProcessTree& child() { return child_; }
  const std::string& tool() const { return tool_; }
  // Ends the helper and everything it started, and reaps it. Safe to call more than once.
  void kill() { child_.kill(); }
  // Waits up to 2 s for the standard-error reader to reach the end.
  void settle() const;
  std::vector<std::string> warnings() const;
  // The error for a helper that ended badly: its last "ERROR:" line, or its last line.
  ProcError failure() const;

 private:
  jvr_platform::ProcessTree child_;
  std::string tool_;
  std::shared_ptr<StderrLines> lines_;
};

Result<Spawned> spawn(Command command, std::string_view tool);

struct Output {
  std::string out;  // standard output's bytes
  std::vector<std::string> warnings;
};
// Runs the helper to its end within the limit, blocking the calling thread.
Result<Output> output_warned(Command command, std::string_view tool,
                             std::chrono::milliseconds limit);
Result<std::string> output(Command command, std::string_view tool, std::chrono::seconds limit);

// The text, unless it holds a carriage return, a line feed or a NUL.
Result<std::string> safe(std::string_view text);
// Whether a yt-dlp message says that browser cookies could not be read.
bool cookie_trouble(std::string_view text);
// The PATH the child of this command would see, made of usable folders only.
void with_usable_path(Command& command);

}  // namespace jvr_tools::proc

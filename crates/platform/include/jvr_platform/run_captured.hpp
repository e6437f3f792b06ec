#pragma once
// Runs a program to its end with an argv (never through a shell), standard input from the null
// device and both output streams read back, within a time limit.

#include <chrono>
#include <cstddef>
#include <expected>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace jvr_platform {

struct Captured {
  // Exactly one of the three: the exit code, the signal that ended it, or neither when the
  // limit ran out and the program was killed.
  std::optional<int> exit_code;
  std::optional<int> signal;
  bool timed_out = false;
  std::string out;  // each stream cut at the byte limit; the rest is read and dropped
  std::string err;
};

// Both pipes are drained while waiting, so a talkative program cannot block on a full pipe;
// SIGKILL after the limit. The error is the system's reason the program did not start.
std::expected<Captured, std::string> run_captured(const std::filesystem::path& program,
                                                  const std::vector<std::string>& args,
                                                  std::chrono::milliseconds limit,
                                                  std::size_t max_bytes);

// "killed by signal 9 (SIGKILL)".
std::string signal_text(int signal);

}  // namespace jvr_platform

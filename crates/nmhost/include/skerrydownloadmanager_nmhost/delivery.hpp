#pragma once
// Handing a command to the GUI program, starting the program when it is not running.

#include <sys/types.h>

#include <chrono>
#include <cstdint>
#include <expected>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "jvr_ipc/client.hpp"
#include "jvr_ipc/command.hpp"
#include "skerrydownloadmanager_nmhost/reply.hpp"

namespace skerrydownloadmanager_nmhost {

// Why a delivery failed.
struct Undelivered {
  enum class Kind : std::uint8_t {
    NotRunning,  // no connection, the program did not start, or it did not answer in time
    Refused,     // the program was reached and did not accept the command
  };
  Kind kind;
  std::string text;
  bool operator==(const Undelivered&) const = default;
};

namespace delivery_limits {
inline constexpr auto kWaitFor = std::chrono::seconds(20);
inline constexpr auto kRetryEvery = std::chrono::milliseconds(100);
// A started program that has ended is given this long for another instance to answer.
inline constexpr auto kEndedGrace = std::chrono::seconds(5);
}  // namespace delivery_limits

// What delivery reaches the world through; tests replace the clock, the sleep and the start.
struct Launcher {
  std::function<std::expected<void, jvr_ipc::SendError>(const jvr_ipc::Command&)> send;
  std::function<std::expected<std::filesystem::path, std::string>()> exe_dir;
  std::function<std::expected<std::filesystem::path, std::string>()> this_program;
  // Starts the program detached with these arguments; gives its process id.
  std::function<std::expected<pid_t, std::string>(const std::filesystem::path&,
                                                  const std::vector<std::string>&)>
      start;
  // Whether the started process has ended, without waiting.
  std::function<bool(pid_t)> ended;
  std::function<std::chrono::steady_clock::time_point()> now;
  std::function<void(std::chrono::milliseconds)> sleep;
  bool safari = false;

  // The channel client, the real clock and detached processes.
  static Launcher real();
};

std::expected<void, Undelivered> deliver(const jvr_ipc::Command& command, const Launcher& via);
// The reply for the extension: {"ok":true} or a failure with why "not-running", "too-large"
// or "refused".
Reply delivered(const jvr_ipc::Command& command, const Launcher& via);

// The program to start: the trimmed content of "app-path" in the folder, else the GUI
// program beside the host.
std::filesystem::path program_to_start(const std::filesystem::path& folder);
// The nearest folder, the path itself first, whose extension is ".app".
std::optional<std::filesystem::path> bundle_of(const std::filesystem::path& path);
// Starts the program with its standard handles on the null device, in a session of its own.
std::expected<pid_t, std::string> start_detached(const std::filesystem::path& program,
                                                 const std::vector<std::string>& args);

}  // namespace skerrydownloadmanager_nmhost

#pragma once
// What the host loop reaches the world through: the real ones by default, fakes in tests.

#include <chrono>
#include <expected>
#include <functional>
#include <string>
#include <string_view>

#include "jvr_ipc/client.hpp"
#include "jvr_ipc/command.hpp"
#include "skerrydownloadmanager_nmhost/reply.hpp"

namespace skerrydownloadmanager_nmhost {

// How long a video ask waits for the GUI program's answer line.
inline constexpr auto kAskReadLimit = std::chrono::seconds(3);

struct Host {
  // Hands a command to the GUI program (starting it when needed) and gives the reply.
  std::function<Reply(const jvr_ipc::Command&)> deliver;
  // One request that waits for the GUI program's answer line.
  std::function<std::expected<std::string, jvr_ipc::SendError>(const jvr_ipc::Command&)> ask;
  std::function<std::chrono::steady_clock::time_point()> now;
  std::function<void(std::chrono::milliseconds)> sleep;
  std::function<void(std::string_view)> log;
  // Lets the GUI program bring a window to the front; the desktop decides that on Linux.
  std::function<void()> allow_foreground;

  static Host real();
};

}  // namespace skerrydownloadmanager_nmhost

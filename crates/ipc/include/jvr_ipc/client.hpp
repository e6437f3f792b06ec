#pragma once

#include <chrono>
#include <cstdint>
#include <expected>
#include <filesystem>
#include <string>

#include "jvr_ipc/command.hpp"
#include "jvr_ipc/server.hpp"

namespace jvr_ipc {

// Why a request to the running GUI program failed.
struct SendError {
  enum class Kind : std::uint8_t {
    NotRunning,  // nothing answers: no data folder, no ipc.json, nobody on its port
    Refused,     // something answered, but the exchange failed or the answer was wrong
  };
  Kind kind;
  std::string text;

  // "not running: …" or "refused: …".
  std::string message() const;
  bool operator==(const SendError&) const = default;
};

namespace client_limits {
inline constexpr auto kConnectTimeout = std::chrono::milliseconds(500);
// Past the server's own wait for the controller, so that an unanswered command reads as its
// "timeout" and never as a dropped connection.
inline constexpr auto kReadTimeout =
    limits::kReplyWait + limits::kWorkWait + std::chrono::seconds(1);
// The list answer of a list of 100,000 rows with long addresses fits well inside it.
inline constexpr std::size_t kMaxAnswer = std::size_t{128} << 20;
inline constexpr auto kRetryEvery = std::chrono::milliseconds(100);
inline constexpr auto kRetryFor = std::chrono::seconds(10);
}  // namespace client_limits

// One request: the answer line without its trailing white space (may be empty).
std::expected<std::string, SendError> exchange(
    const Command& command, std::chrono::milliseconds read_timeout = client_limits::kReadTimeout);
// The same against a given endpoint file.
std::expected<std::string, SendError> exchange_at(
    const std::filesystem::path& endpoint_file, const Command& command,
    std::chrono::milliseconds read_timeout = client_limits::kReadTimeout);

// For commands that expect "ok", or an address's answer: added or waiting is success, an
// error record a refusal with its sentence.
std::expected<void, SendError> send(const Command& command);
std::expected<void, SendError> send_at(const std::filesystem::path& endpoint_file,
                                       const Command& command);
// For commands that expect an answer record; the error is the SendError's message.
std::expected<std::string, std::string> request(const Command& command);
// send, retried every 100 ms for 10 s while the GUI program is still starting.
std::expected<void, SendError> send_waiting(const Command& command);
std::expected<void, SendError> send_waiting_at(const std::filesystem::path& endpoint_file,
                                               const Command& command);

}  // namespace jvr_ipc

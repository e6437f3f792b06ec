#pragma once
// A request function that answers from a script and keeps what it was sent.

#include <expected>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "jvr_mcp/server.hpp"

namespace jvr_mcp::testing {

struct Scripted {
  using Answer = std::expected<std::string, jvr_ipc::SendError>;

  explicit Scripted(Answer answer) : answer(std::move(answer)) {}

  Answer answer;
  mutable std::mutex mutex;
  mutable std::vector<jvr_ipc::Command> sent;

  std::vector<jvr_ipc::Command> commands() const {
    std::lock_guard lock(mutex);
    return sent;
  }
};

// A server whose every request gets the script's answer.
inline Server server_of(const std::shared_ptr<Scripted>& script) {
  return Server(std::make_shared<const Request>([script](const jvr_ipc::Command& command) {
    std::lock_guard lock(script->mutex);
    script->sent.push_back(command);
    return script->answer;
  }));
}

inline std::expected<std::string, jvr_ipc::SendError> line(std::string text) {
  return text;
}

inline std::expected<std::string, jvr_ipc::SendError> not_running() {
  return std::unexpected(jvr_ipc::SendError{jvr_ipc::SendError::Kind::NotRunning,
                                            "No such file or directory (os error 2)"});
}

}  // namespace jvr_mcp::testing

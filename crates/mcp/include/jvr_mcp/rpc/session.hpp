#pragma once
// The JSON-RPC 2.0 side of the MCP server: one message a line in, one answer a line out.

#include <condition_variable>
#include <cstddef>
#include <functional>
#include <list>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <thread>

#include <nlohmann/json.hpp>

#include "jvr_mcp/server.hpp"

namespace jvr_mcp::rpc {

// Writes one whole message line (without its line feed); false when the output is gone.
using Write = std::function<bool(std::string_view line)>;

// The protocol version the initialize answer names for the one the assistant asked for.
std::string negotiated_version(const nlohmann::json& asked);

class Session {
 public:
  Session(const Server& server, Write write);
  // Waits for the tool calls still running.
  ~Session();
  Session(const Session&) = delete;
  Session& operator=(const Session&) = delete;

  // One input line, line end and byte-order mark already dropped. Tool calls run on threads
  // of their own, so a slow channel request never holds up the next line.
  void handle(std::string_view line);
  // Waits for every running tool call to write its answer.
  void finish();

  // Whether an initialize request has been answered.
  bool initialized() const;
  // Why writing failed, once it has: the session then answers nothing more.
  std::optional<std::string> broken() const;

 private:
  void handle_request(const nlohmann::json& id, const std::string& method,
                      const nlohmann::json& params);
  void handle_notification(const std::string& method, const nlohmann::json& params);
  void start_call(const nlohmann::json& id, const nlohmann::json& params);
  void answer(const nlohmann::json& id, nlohmann::json result);
  void fail(const nlohmann::json& id, int code, std::string message);
  void send(const nlohmann::json& message);

  const Server& server_;
  Write write_;

  struct Worker {
    std::jthread thread;
    bool done = false;
  };

  std::mutex write_mutex_;  // one whole line at a time
  mutable std::mutex mutex_;
  std::condition_variable calls_changed_;
  bool initialized_ = false;
  std::optional<std::string> broken_;
  std::set<std::string> running_;    // ids (as JSON text) of the calls under way
  std::set<std::string> cancelled_;  // of those, the ones the assistant gave up on
  std::list<Worker> workers_;
};

}  // namespace jvr_mcp::rpc

#pragma once
// The MCP server's tools: the catalogue an assistant lists and the calls it makes, each call
// one request on the running app's command channel.

#include <cstdint>
#include <expected>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "jvr_ipc/client.hpp"
#include "jvr_ipc/command.hpp"
#include "jvr_mcp/args.hpp"
#include "jvr_mcp/outcome.hpp"

namespace jvr_mcp {

inline constexpr const char* kServerName = "skerrydownloadmanager";
inline constexpr const char* kVersion = "1.0.10";

// Sends one command and gives the answer line, or why the exchange failed; it blocks the
// calling thread for at most the channel's time-outs and may run on several threads at once.
using Request =
    std::function<std::expected<std::string, jvr_ipc::SendError>(const jvr_ipc::Command&)>;

// A tools/call the server cannot run: the JSON-RPC error to answer with.
struct CallError {
  int code = -32602;
  std::string message;
  bool operator==(const CallError&) const = default;
};

class Server {
 public:
  explicit Server(std::shared_ptr<const Request> request);

  // The initialize answer without its protocol version: server information, capabilities and
  // instructions.
  nlohmann::json get_info() const;
  // The six tool records, ordered by name.
  const nlohmann::json& tools() const { return tools_; }

  // Reads the arguments into the tool's record and runs it; the error when the tool is
  // unknown or the arguments do not read.
  std::expected<Outcome, CallError> call_tool(std::string_view name,
                                              const nlohmann::json& arguments) const;

  // One request: the answer, or the sentence for why there is none.
  Outcome call(const jvr_ipc::Command& command) const;
  Outcome act(std::string_view action, std::span<const std::uint64_t> ids) const;

  Outcome list_downloads(const ListArgs& args) const;
  Outcome add_download(const AddArgs& args) const;
  Outcome pause_downloads(const IdsArgs& args) const;
  Outcome resume_downloads(const IdsArgs& args) const;
  Outcome remove_downloads(const RemoveArgs& args) const;
  Outcome start_queue() const;

 private:
  std::shared_ptr<const Request> request_;
  nlohmann::json tools_;
};

}  // namespace jvr_mcp

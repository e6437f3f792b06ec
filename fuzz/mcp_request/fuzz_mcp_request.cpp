// An MCP client's request lines, one per input line, handled by the session as the server
// program handles its standard input; the command channel behind it answers every command.

#include <cstddef>
#include <cstdint>
#include <expected>
#include <memory>
#include <string>

#include "jvr_fuzz/input.hpp"
#include "jvr_mcp/rpc/session.hpp"
#include "jvr_mcp/server.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const jvr_mcp::Server server(std::make_shared<const jvr_mcp::Request>(
      [](const jvr_ipc::Command& command) -> std::expected<std::string, jvr_ipc::SendError> {
        if (command.query) return std::string(R"({"downloads":[],"speed":0})");
        return std::string(R"({"done":[1],"skipped":[]})");
      }));
  jvr_mcp::rpc::Session session(server, [](std::string_view) { return true; });
  std::string_view text = jvr_fuzz::text_of(data, size);
  while (!text.empty()) {
    const auto [line, rest] = jvr_fuzz::first_line(text);
    session.handle(line);
    text = rest;
  }
  session.finish();
  return 0;
}

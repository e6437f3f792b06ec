/*
 * Runs the MCP server as a program: an argument prints the version or the usage text, and no
 * argument starts serving. Serving passes each input line to a session, whose tool calls go
 * through the server to the app's command channel and whose answers go to standard output. It ends
 * with the input or when output fails.
 */
#include "jvr_mcp/main.hpp"
#include "jvr_platform/makers_site.hpp"

#include <signal.h>
#include <unistd.h>

#include <memory>

#include "jvr_ipc/client.hpp"
#include "jvr_mcp/rpc/lines.hpp"
#include "jvr_mcp/rpc/session.hpp"
#include "jvr_mcp/server.hpp"

namespace jvr_mcp {
namespace {

void print(int fd, std::string_view text) {
  rpc::write_line(fd, text);
}

int serve() {
  // A closed standard output is a write failure, not a reason to die.
  ::signal(SIGPIPE, SIG_IGN);
  auto request = std::make_shared<const Request>(
      [](const jvr_ipc::Command& command) { return jvr_ipc::exchange(command); });
  // Declared before the session, which keeps a reference to it and waits for its calls when
  // destroyed.
  const Server server(std::move(request));
  rpc::Session session(server,
                       [](std::string_view line) { return rpc::write_line(STDOUT_FILENO, line); });
  rpc::LineReader input(STDIN_FILENO);
  while (auto line = input.next()) {
    session.handle(*line);
    if (session.broken()) break;
  }
  // Calls still running may yet fail to write, so broken() is asked again only after they end.
  session.finish();
  // Checked first, since a failed initialize answer also leaves initialized() false.
  if (auto broken = session.broken()) {
    print(STDERR_FILENO, "Error: " + *broken);
    return 1;
  }
  if (!session.initialized()) {
    print(STDERR_FILENO, "Error: the connection ended before an initialize request was answered");
    return 1;
  }
  return 0;
}

}  // namespace

std::string usage() {
  const auto site = jvr_platform::makers_site();
  return std::string(
             "skerrydownloadmanager-mcp: Skerry Download Manager's MCP server, for AI "
             "assistants. The assistant starts it (no arguments) and talks to it on stdin "
             "and stdout. Setup: ") +
         (site ? *site + "/help/ai-assistants.html" : std::string("the README"));
}

int main_with(std::span<const std::string> args) {
  if (!args.empty()) {
    if (args.front() == "-V" || args.front() == "--version") {
      print(STDOUT_FILENO, std::string("skerrydownloadmanager-mcp ") + kVersion);
    } else {
      print(STDOUT_FILENO, usage());
    }
    return 0;
  }
  return serve();
}

}  // namespace jvr_mcp

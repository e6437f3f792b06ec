// skerrydownloadmanager-mcp: the MCP server an AI assistant starts.

#include <string>
#include <vector>

#include "jvr_mcp/main.hpp"

int main(int argc, char** argv) {
  std::vector<std::string> args(argv + (argc > 0 ? 1 : 0), argv + argc);
  return jvr_mcp::main_with(args);
}

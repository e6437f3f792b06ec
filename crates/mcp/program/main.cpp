// skerrydownloadmanager-mcp: the MCP server an AI assistant starts.

#include <string>
#include <vector>

#include "jvr_mcp/main.hpp"
#include "jvr_platform/open_files.hpp"

int main(int argc, char** argv) {
  jvr_platform::raise_open_file_limit();
  std::vector<std::string> args(argv + (argc > 0 ? 1 : 0), argv + argc);
  return jvr_mcp::main_with(args);
}

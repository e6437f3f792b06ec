#pragma once

#include <span>
#include <string>

namespace jvr_mcp {

inline constexpr const char* kUsage =
    "skerrydownloadmanager-mcp: Skerry Download Manager's MCP server, for AI assistants. The "
    "assistant starts it (no arguments) and talks to it on stdin and stdout. Setup: "
    "https://skerrydownloadmanager.example/help/ai-assistants.html";

// The program: with no argument it serves the protocol on standard input and output; gives
// the exit code.
int main_with(std::span<const std::string> args);

}  // namespace jvr_mcp

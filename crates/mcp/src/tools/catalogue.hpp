#pragma once

#include <nlohmann/json.hpp>

#include <array>
#include <cstddef>
#include <optional>
#include <string_view>

namespace jvr_mcp::catalogue {

enum class Tool {
  list_downloads,
  add_download,
  pause_downloads,
  resume_downloads,
  remove_downloads,
  start_queue
};

// The names the assistant calls the tools by, in the order of `Tool`.
inline constexpr std::array<std::string_view, 6> kToolNames = {
    "list_downloads",   "add_download",     "pause_downloads",
    "resume_downloads", "remove_downloads", "start_queue"};

constexpr std::string_view name_of(Tool tool) {
  return kToolNames[static_cast<std::size_t>(tool)];
}

constexpr std::optional<Tool> tool_named(std::string_view name) {
  for (std::size_t i = 0; i < kToolNames.size(); ++i)
    if (kToolNames[i] == name) return static_cast<Tool>(i);
  return std::nullopt;
}

// The six tool records as tools/list gives them, ordered by name.
nlohmann::json tools();

// What the server tells the assistant in its initialize answer about using the tools.
extern const char* const kInstructions;

}  // namespace jvr_mcp::catalogue

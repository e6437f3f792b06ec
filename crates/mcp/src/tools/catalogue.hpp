#pragma once

#include <nlohmann/json.hpp>

namespace jvr_mcp::catalogue {

// The six tool records as tools/list gives them, ordered by name.
nlohmann::json tools();

// What the server tells the assistant in its initialize answer about using the tools.
extern const char* const kInstructions;

}  // namespace jvr_mcp::catalogue

#pragma once
// Text helpers of the tools: Unicode lower case, and quoting for messages.

#include <string>
#include <string_view>

namespace jvr_mcp::text {

// Full Unicode lower case, the same in every locale.
std::string lower(std::string_view text);
// In double quotes, with quotes, backslashes and control characters escaped.
std::string quoted(std::string_view text);

}  // namespace jvr_mcp::text

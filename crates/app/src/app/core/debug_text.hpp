#pragma once
// Texts as the log and the answer lines quote them.

#include <string>
#include <string_view>

namespace skerrydownloadmanager::app {

// A text in double quotes with its quotes, backslashes and control characters escaped.
std::string debug_quoted(std::string_view text);

}  // namespace skerrydownloadmanager::app

#pragma once

#include <optional>
#include <string>

namespace skerrydownloadmanager {

// The text to put on the clipboard; in the off-screen mode none, and only the text's length
// in characters is logged.
std::optional<std::string> write_clipboard(bool offscreen, std::string text);

}  // namespace skerrydownloadmanager

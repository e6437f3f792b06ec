#pragma once

#include <memory>

#include "jvr_toolkit/paste.hpp"

namespace tk {

// The program's clipboard reader as the paste source: Ctrl+V and Shift+Insert become one
// paste event with the clipboard's text (none when it holds no text).
std::shared_ptr<PasteSource> clipboard_paste_source();

}  // namespace tk

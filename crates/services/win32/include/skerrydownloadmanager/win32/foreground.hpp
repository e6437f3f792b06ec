#pragma once
// Keeping the program's windows from taking the focus.

namespace tk {
class Context;
}

namespace skerrydownloadmanager::win32 {

// Keeps every shown window of the program from taking the focus (the off-screen test mode).
void keep_from_foreground(const tk::Context& ctx);

}  // namespace skerrydownloadmanager::win32

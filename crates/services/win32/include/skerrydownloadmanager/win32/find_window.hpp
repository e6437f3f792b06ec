#pragma once
// The program's own native windows, found by their exact titles.

#include <cstdint>
#include <optional>
#include <string_view>

#include "skerrydownloadmanager/win32/foreground.hpp"

namespace tk {
class Context;
}

namespace skerrydownloadmanager::win32 {

// Filled by the renderer start once the main window exists; never cleared.
void set_main_window(std::uintptr_t handle);
std::optional<std::uintptr_t> main_window();

// The native handle of the shown window with exactly this title (letter case counts); none
// when no such window exists yet, which callers answer by trying in a later frame.
std::optional<std::uintptr_t> find_own_window(const tk::Context& ctx, std::string_view title);

}  // namespace skerrydownloadmanager::win32

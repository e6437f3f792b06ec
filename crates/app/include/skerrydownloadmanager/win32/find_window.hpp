#pragma once
// The program's own top-level windows by title, from the toolkit's registry of shown windows.

#include <cstdint>
#include <optional>
#include <string_view>

#include "jvr_toolkit/context.hpp"

namespace skerrydownloadmanager::win32 {

struct OwnWindow {
  tk::Id viewport;
  std::uintptr_t native = 0;  // the X11 window; 0 before the host made it
};

// The window whose title equals the title as `i18n::os_text` gives it.
std::optional<OwnWindow> find_own_window(tk::Context& ctx, std::string_view title);

}  // namespace skerrydownloadmanager::win32

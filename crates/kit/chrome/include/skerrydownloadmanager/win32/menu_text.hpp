#pragma once
// The width of a menu text in the system's menu font: the interface family at 12 pixels,
// hinted with whole-pixel advances, cached per thread and text.

#include <string_view>

#include "jvr_toolkit/context.hpp"

namespace skerrydownloadmanager::win32 {

int menu_text_width(tk::Context& ctx, std::string_view text);

}  // namespace skerrydownloadmanager::win32

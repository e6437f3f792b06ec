#pragma once

#include <string_view>

#include "skerrydownloadmanager/theme/fonts.hpp"

namespace skerrydownloadmanager::theme {

// One line to the font log (see `set_font_log`).
void font_log(FontLogLevel level, std::string_view text);

}  // namespace skerrydownloadmanager::theme

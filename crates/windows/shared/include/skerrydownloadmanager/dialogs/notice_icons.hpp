#pragma once
// The pictures the notices and the windows beside them draw their file and folder icons from.

#include "jvr_toolkit/images.hpp"

namespace skerrydownloadmanager::dialogs {

// The pictures of the notices' icons, for the toolkit of this context.
tk::Images& notice_icons(tk::Context& ctx);

}  // namespace skerrydownloadmanager::dialogs

#pragma once
// The image loader the title bar paints its pictures with: one per toolkit context.

#include "jvr_toolkit/images.hpp"

namespace skerrydownloadmanager::winui::caption::detail {

tk::Images& images(tk::Context& ctx);

}  // namespace skerrydownloadmanager::winui::caption::detail

#pragma once
// The small pictures of the Scheduler window's tree, list and buttons, loaded once.

#include "jvr_toolkit/images.hpp"
#include "jvr_toolkit/ui.hpp"

namespace skerrydownloadmanager::scheduler {

tk::Images& window_images(tk::Context& ctx);

}  // namespace skerrydownloadmanager::scheduler

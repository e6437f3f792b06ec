#pragma once

#include <string_view>

namespace jvr_platform {

// Names the calling thread as the system's tools show it; cut to 15 bytes.
void set_current_thread_name(std::string_view name);

}  // namespace jvr_platform

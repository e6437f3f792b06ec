#pragma once

#include <string_view>
#include <thread>

namespace jvr_platform {

// Names the calling thread as the system's tools show it; cut to 15 bytes.
void set_current_thread_name(std::string_view name);

// Names a thread just started, so that the name shows before its body runs.
void set_thread_name(std::jthread& thread, std::string_view name);

}  // namespace jvr_platform

#pragma once

#include <string_view>

#include "jvr_engine/net/route.hpp"

namespace jvr_engine::rt {
class Runtime;
}

namespace skerrydownloadmanager::pacfetch {

// Starts loading the script at the address (trimmed; blank starts nothing) on the runtime and
// returns at once. A script that arrives replaces the stored one; a failure keeps it.
// `route`: the program's current adapter route.
void refresh(std::string_view address, jvr_engine::net::Route route,
             jvr_engine::rt::Runtime& runtime);

}  // namespace skerrydownloadmanager::pacfetch

#pragma once

#include <string_view>

#include "jvr_engine/pac/wire.hpp"

namespace jvr_pacrunner {

// Sends one message to the engine on standard output; false when it can no longer be sent.
bool send(jvr_engine::pac::wire::Tag tag, std::string_view payload = {});

}  // namespace jvr_pacrunner

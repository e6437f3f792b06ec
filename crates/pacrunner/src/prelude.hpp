#pragma once

#include <string_view>

namespace jvr_pacrunner {

// The standard PAC functions, evaluated before every script.
std::string_view prelude();

}  // namespace jvr_pacrunner

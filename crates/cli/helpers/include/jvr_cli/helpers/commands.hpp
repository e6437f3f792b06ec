#pragma once
// The helper-program subcommands as the window program runs them. Include only in asynchronous
// code: this header brings Asio with it.

#include <memory>

#include "jvr_cli/run/helper_commands.hpp"

namespace jvr_cli {

std::shared_ptr<const HelperCommands> helper_commands();

}  // namespace jvr_cli

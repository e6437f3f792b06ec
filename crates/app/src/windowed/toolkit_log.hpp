#pragma once
// Where the windows' toolkit tells what it met: the program's log, under the toolkit's name.

#include "jvr_toolkit/context.hpp"

namespace skerrydownloadmanager::windowed {

tk::LogSink toolkit_log();

}  // namespace skerrydownloadmanager::windowed

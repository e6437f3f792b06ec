#pragma once

#include <cstddef>

namespace jvr_platform {

// Raises the soft limit of open files to the hard one, as servers and browsers do: a desktop
// session hands a program 1,024, which a few dozen downloads of eight connections use up.
// Gives the soft limit in force after it.
std::size_t raise_open_file_limit();

// The soft limit of open files now.
std::size_t open_file_limit();

}  // namespace jvr_platform

#pragma once

#include <cstdint>

namespace kiln_os {

// The running process's id, as temporary file names and the channel's endpoint carry it.
std::uint32_t process_id();

}  // namespace kiln_os

/*
 * Asks the system on every call and keeps no copy, so a forked child gets its own id.
 */
#include "kiln_os/process_id.hpp"

#include <unistd.h>

namespace kiln_os {

std::uint32_t process_id() {
  return static_cast<std::uint32_t>(::getpid());
}

}  // namespace kiln_os

#pragma once
// The platform's owned file descriptor is kiln's, so that kiln's writers and the platform share it.

#include "kiln_os/unique_fd.hpp"

namespace jvr_platform {

using kiln_os::UniqueFd;

}  // namespace jvr_platform

#pragma once

#include "kiln_os/unique_fd.hpp"

namespace jvr_platform {

using kiln_os::UniqueFd;

}  // namespace jvr_platform

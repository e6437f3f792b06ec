#pragma once
// The platform's I/O errors are kiln's, so that kiln's writers and the platform report alike.

#include "kiln_os/io_error.hpp"

namespace jvr_platform {

using kiln_os::IoError;
using kiln_os::IoResult;
using kiln_os::os_error_text;

}  // namespace jvr_platform

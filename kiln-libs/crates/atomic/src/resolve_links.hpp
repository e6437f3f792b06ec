#pragma once

#include <filesystem>

#include "kiln_os/io_error.hpp"

namespace kiln_atomic::detail {

// The file that `path` names once symbolic links are followed, so that saving replaces the
// file the link points to and leaves the link itself in place. A path that does not exist
// yet is its own result.
kiln_os::IoResult<std::filesystem::path> resolve_links(const std::filesystem::path& path);

}  // namespace kiln_atomic::detail

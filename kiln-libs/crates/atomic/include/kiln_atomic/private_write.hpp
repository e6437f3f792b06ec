#pragma once

#include <filesystem>
#include <string_view>

#include "kiln_os/io_error.hpp"

namespace kiln_atomic {

// Replaces a data file that holds secrets or tokens by a rename, readable by its owner alone
// (mode 0600 throughout, also while the new content is being written).
kiln_os::IoResult<void> private_write(const std::filesystem::path& path, std::string_view bytes);

}  // namespace kiln_atomic

#pragma once

#include <filesystem>
#include <string_view>

#include "jvr_platform/io_error.hpp"

namespace jvr_ipc {

// Replaces a data file that holds secrets or tokens by a rename, readable by its owner alone
// (mode 0600 throughout, also while the new content is being written).
jvr_platform::IoResult<void> private_write(const std::filesystem::path& path,
                                           std::string_view bytes);

}  // namespace jvr_ipc

#pragma once

#include <filesystem>
#include <span>
#include <string_view>

#include "kiln_atomic/atomic_write.hpp"
#include "kiln_os/io_error.hpp"

namespace kiln_atomic {

// Replaces a data file that holds secrets or tokens by a rename, readable by its owner alone
// (mode 0600 throughout, also while the new content is being written).
kiln_os::IoResult<void> private_write(const std::filesystem::path& path, std::string_view bytes);
// The same for bytes in pieces, written as they lie.
kiln_os::IoResult<void> private_write(const std::filesystem::path& path,
                                      std::span<const std::string_view> pieces);
// The same for bytes still being made while they are written.
kiln_os::IoResult<void> private_write(const std::filesystem::path& path, const NextPieces& next);

}  // namespace kiln_atomic

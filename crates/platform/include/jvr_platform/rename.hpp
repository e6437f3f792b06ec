#pragma once
// Renaming that never replaces: the engine's placement of finished files and the user's renames
// and moves share it.

#include <filesystem>

#include "jvr_platform/io_error.hpp"

namespace jvr_platform {

// Renames from to to unless something exists at to, in one step: file_exists then, and both
// stay as they are. A path holding a NUL gives invalid_argument "interior NUL". On a file system
// without the no-replace rename a hard link stands in, which cannot replace anything either.
IoResult<void> rename_no_replace(const std::filesystem::path& from,
                                 const std::filesystem::path& to);

}  // namespace jvr_platform

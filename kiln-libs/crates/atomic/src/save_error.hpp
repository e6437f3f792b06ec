#pragma once

#include <filesystem>

#include "kiln_os/io_error.hpp"

namespace kiln_atomic::detail {

// What a failed save was about, for its message.
struct SaveContext {
  const std::filesystem::path& path;    // as the caller gave it
  const std::filesystem::path& folder;  // where the temporary file goes
  bool target_existed;
};

// A failure to create, write or flush the temporary file, told the way a user can act on.
kiln_os::IoError write_error(const kiln_os::IoError& error, const SaveContext& context);

// A failure to rename the temporary file over the target.
kiln_os::IoError rename_error(const kiln_os::IoError& error, const SaveContext& context);

}  // namespace kiln_atomic::detail

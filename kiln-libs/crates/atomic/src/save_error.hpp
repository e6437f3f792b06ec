#pragma once

#include <filesystem>

#include "jvr_platform/io_error.hpp"

namespace kiln_atomic::detail {

// What a failed save was about, for its message.
struct SaveContext {
  const std::filesystem::path& path;    // as the caller gave it
  const std::filesystem::path& folder;  // where the temporary file goes
  bool target_existed;
};

// A failure to create, write or flush the temporary file, told the way a user can act on.
jvr_platform::IoError write_error(const jvr_platform::IoError& error, const SaveContext& context);

// A failure to rename the temporary file over the target.
jvr_platform::IoError rename_error(const jvr_platform::IoError& error, const SaveContext& context);

}  // namespace kiln_atomic::detail

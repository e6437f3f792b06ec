#pragma once

#include <filesystem>
#include <optional>

#include "jvr_platform/unique_fd.hpp"

namespace jvr_platform {

// An exclusive lock over a whole file, held while the returned descriptor stays open; taken
// without waiting. The file is opened for writing, created when missing, never truncated.
// None when the file cannot be opened or another open file holds the lock.
std::optional<UniqueFd> try_lock_file(const std::filesystem::path& path);

}  // namespace jvr_platform

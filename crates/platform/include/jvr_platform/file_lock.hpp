#pragma once

#include <expected>
#include <filesystem>
#include <string>

#include "jvr_platform/unique_fd.hpp"

namespace jvr_platform {

// Why no lock was taken: another open file holds it, or the file itself could not be opened
// (`why` then says what stands there: "a folder, not a lock file").
struct LockRefusal {
  bool held = false;
  std::string why;
};

// An exclusive lock over a whole file, held while the returned descriptor stays open; taken
// without waiting (also on a FIFO in the file's place). The file is opened for writing, created
// when missing, never truncated.
std::expected<UniqueFd, LockRefusal> try_lock_file(const std::filesystem::path& path);

}  // namespace jvr_platform

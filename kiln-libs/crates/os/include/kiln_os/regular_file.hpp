#pragma once
// Reading a file the program keeps for itself. What stands in its place may be anything: a FIFO
// that blocks the reader until a writer comes, a device that never ends, a folder. Only a
// regular file is read, and only up to a size the reader names.

#include <sys/stat.h>

#include <cstddef>
#include <filesystem>
#include <string>

#include "kiln_os/io_error.hpp"
#include "kiln_os/unique_fd.hpp"

namespace kiln_os {

struct RegularFile {
  UniqueFd fd;
  struct stat st {};
};

// Opens without waiting (a FIFO is refused, not waited on); anything but a regular file fails,
// a folder with EISDIR.
IoResult<RegularFile> open_regular(const std::filesystem::path& path);

// The whole file, when it is regular and holds at most `limit` bytes; a larger one fails with
// EFBIG, also when it grows past the limit while it is read.
IoResult<std::string> read_regular(const std::filesystem::path& path, std::size_t limit);

}  // namespace kiln_os

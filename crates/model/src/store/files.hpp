#pragma once
// The plain file steps of the list store.

#include <sys/stat.h>

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "jvr_platform/io_error.hpp"

namespace skerrydownloadmanager::store {

jvr_platform::IoResult<std::string> read_whole(const std::filesystem::path& path);
// Overwrites in place, readable by the owner alone (an existing file is made 0600 too).
jvr_platform::IoResult<void> plain_private_write(const std::filesystem::path& path,
                                                 std::string_view bytes);

// What tells one version of a file from another without reading it.
struct FileStamp {
  dev_t dev = 0;
  ino_t ino = 0;
  off_t size = 0;
  std::int64_t mtime_ns = 0;

  bool operator==(const FileStamp&) const = default;
};
std::optional<FileStamp> stamp_of(const std::filesystem::path& path);

}  // namespace skerrydownloadmanager::store

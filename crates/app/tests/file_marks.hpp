#pragma once
// Reading a file's extended attributes, the marks of where a download came from.

#include <sys/xattr.h>

#include <filesystem>
#include <optional>
#include <string>

#include "jvr_test/temp_dir.hpp"

namespace file_marks {

// The attribute's value; none when the file has no such attribute.
inline std::optional<std::string> attribute(const std::filesystem::path& file, const char* name) {
  char value[4096];
  const ssize_t n = ::getxattr(file.c_str(), name, value, sizeof value);
  if (n < 0) return std::nullopt;
  return std::string(value, static_cast<std::size_t>(n));
}

// Whether the folder's file system keeps user.* attributes (a tmpfs does from Linux 6.6 on).
inline bool takes_user_attributes(const std::filesystem::path& folder) {
  const std::filesystem::path probe = folder / ".xattr-probe";
  jvr_test::write_file(probe, "x");
  const bool ok = ::setxattr(probe.c_str(), "user.probe", "1", 1, 0) == 0;
  std::filesystem::remove(probe);
  return ok;
}

}  // namespace file_marks

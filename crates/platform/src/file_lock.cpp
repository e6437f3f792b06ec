#include "jvr_platform/file_lock.hpp"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>

namespace jvr_platform {
namespace {

bool same_file(int fd, const std::filesystem::path& path) {
  struct stat held {};
  struct stat named {};
  if (::fstat(fd, &held) != 0 || ::stat(path.c_str(), &named) != 0) return false;
  return held.st_dev == named.st_dev && held.st_ino == named.st_ino;
}

}  // namespace

std::optional<UniqueFd> try_lock_file(const std::filesystem::path& path) {
  // A holder may delete the file and make a new one between our open and our flock; then we
  // would hold a lock on a file nobody else sees. Open again when the name moved on.
  for (int attempt = 0; attempt < 8; ++attempt) {
    UniqueFd fd(::open(path.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0600));
    if (!fd) return std::nullopt;
    if (::flock(fd.get(), LOCK_EX | LOCK_NB) != 0) return std::nullopt;
    if (same_file(fd.get(), path)) return fd;
  }
  return std::nullopt;
}

}  // namespace jvr_platform

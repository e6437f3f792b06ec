#include "jvr_platform/file_lock.hpp"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>

#include <cerrno>

#include "kiln_os/regular_file.hpp"

namespace jvr_platform {
namespace {

bool same_file(int fd, const std::filesystem::path& path) {
  struct stat held {};
  struct stat named {};
  if (::fstat(fd, &held) != 0 || ::stat(path.c_str(), &named) != 0) return false;
  return held.st_dev == named.st_dev && held.st_ino == named.st_ino;
}

}  // namespace

std::expected<UniqueFd, LockRefusal> try_lock_file(const std::filesystem::path& path) {
  // A holder may delete the file and make a new one between our open and our flock; then we
  // would hold a lock on a file nobody else sees. Open again when the name moved on.
  for (int attempt = 0; attempt < 8; ++attempt) {
    // A lock through a link could be a lock on anything: the name itself must be the file.
    auto fd = kiln_os::open_own(path, O_WRONLY | O_CREAT, 0600, kiln_os::Links::refuse);
    if (!fd) {
      std::string why = fd.error().message;
      const auto comma = why.find(", not a file");
      if (comma == std::string::npos)
        return std::unexpected(LockRefusal{false, path.string() + " cannot be opened: " + why});
      why.replace(comma, std::string::npos, ", not a lock file");
      return std::unexpected(LockRefusal{false, path.string() + " is " + why});
    }
    if (::flock(fd->get(), LOCK_EX | LOCK_NB) != 0) {
      if (errno == EWOULDBLOCK) return std::unexpected(LockRefusal{true, {}});
      return std::unexpected(LockRefusal{
          false, path.string() + " cannot be locked: " + kiln_os::os_error_text(errno)});
    }
    if (same_file(fd->get(), path)) return std::move(*fd);
  }
  return std::unexpected(LockRefusal{true, {}});
}

}  // namespace jvr_platform

#include "jvr_platform/rename.hpp"

#include <fcntl.h>
#include <stdio.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>
#include <system_error>

#ifndef RENAME_NOREPLACE
#define RENAME_NOREPLACE (1 << 0)
#endif

namespace jvr_platform {
namespace {

int renameat2_no_replace(const char* from, const char* to) {
#if defined(__GLIBC__) && (__GLIBC__ > 2 || (__GLIBC__ == 2 && __GLIBC_MINOR__ >= 28))
  return ::renameat2(AT_FDCWD, from, AT_FDCWD, to, RENAME_NOREPLACE);
#else
  return static_cast<int>(::syscall(SYS_renameat2, AT_FDCWD, from, AT_FDCWD, to, RENAME_NOREPLACE));
#endif
}

// The system would read such a path only up to its NUL and act on another file.
bool holds_nul(const std::filesystem::path& path) {
  return path.native().find('\0') != std::string::npos;
}

}  // namespace

IoResult<void> rename_no_replace(const std::filesystem::path& from,
                                 const std::filesystem::path& to) {
  if (holds_nul(from) || holds_nul(to)) {
    return std::unexpected(
        IoError::with(std::make_error_code(std::errc::invalid_argument), "interior NUL"));
  }
  if (renameat2_no_replace(from.c_str(), to.c_str()) == 0) return {};
  const int err = errno;
  if (err != EINVAL && err != ENOSYS && err != EOPNOTSUPP) {
    return std::unexpected(IoError::from_errno(err));
  }
  // A file system without the no-replace rename: a hard link cannot replace anything either.
  if (::link(from.c_str(), to.c_str()) != 0) return std::unexpected(IoError::last_os_error());
  if (::unlink(from.c_str()) != 0) {
    IoError failed = IoError::last_os_error();
    (void)::unlink(to.c_str());
    return std::unexpected(std::move(failed));
  }
  return {};
}

}  // namespace jvr_platform

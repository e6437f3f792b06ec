#include "jvr_engine/naming/part_lock.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <system_error>

#include "jvr_engine/naming/destination.hpp"
#include "kiln_os/regular_file.hpp"

namespace jvr_engine::naming {
namespace {

bool absent(const std::filesystem::path& path) {
  std::error_code error;
  auto status = std::filesystem::symlink_status(path, error);
  if (error) return error == std::errc::no_such_file_or_directory;
  return status.type() == std::filesystem::file_type::not_found;
}

// The whole file, as far as it ever grows.
struct flock whole_file(short type) {
  struct flock lock {};
  lock.l_type = type;
  lock.l_whence = SEEK_SET;
  return lock;
}

}  // namespace

// An open-file-description lock: it belongs to the descriptor as flock's does, ends with it even
// when the process is killed, and can be asked about without being taken.
bool lock_part(int fd) {
  struct flock lock = whole_file(F_WRLCK);
  return ::fcntl(fd, F_OFD_SETLK, &lock) == 0;
}

bool orphan_part(const std::filesystem::path& destination) {
  std::filesystem::path state = destination;
  state += ".jvr.json";
  if (!absent(state)) return false;
  const auto part = kiln_os::open_regular(part_path(destination), kiln_os::Links::refuse);
  if (!part) return false;
  struct flock lock = whole_file(F_WRLCK);
  return ::fcntl(part->fd.get(), F_OFD_GETLK, &lock) == 0 && lock.l_type == F_UNLCK;
}

}  // namespace jvr_engine::naming

#include "files/whole_file.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

namespace jvr_torrent::files {

std::optional<std::string> whole_file(const std::filesystem::path& path, std::size_t limit) {
  auto text = kiln_os::read_own(path, limit, kiln_os::Links::refuse);
  if (!text) return std::nullopt;
  return std::move(*text);
}

bool write_whole(const std::filesystem::path& path, std::string_view bytes) {
  // A link would take the write out of the folder, or nowhere when it leads nowhere: it goes
  // aside and the file is made anew. Anything else in the file's place is refused.
  struct stat st {};
  if (::lstat(path.c_str(), &st) == 0 && S_ISLNK(st.st_mode)) {
    kiln_os::set_aside(path, kiln_os::Links::refuse);
  }
  auto fd = kiln_os::open_own(path, O_WRONLY | O_CREAT | O_TRUNC, 0600, kiln_os::Links::refuse);
  if (!fd) return false;
  // The session's files tell what the user downloads: the owner's alone, whatever mode a file
  // had.
  if (::fchmod(fd->get(), 0600) != 0) return false;
  while (!bytes.empty()) {
    const ssize_t n = ::write(fd->get(), bytes.data(), bytes.size());
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return false;
    bytes.remove_prefix(static_cast<std::size_t>(n));
  }
  return true;
}

}  // namespace jvr_torrent::files

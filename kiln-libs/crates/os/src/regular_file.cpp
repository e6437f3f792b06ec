#include "kiln_os/regular_file.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

namespace kiln_os {

IoResult<RegularFile> open_regular(const std::filesystem::path& path) {
  RegularFile out{UniqueFd(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK))};
  if (!out.fd) return std::unexpected(IoError::last_os_error());
  if (::fstat(out.fd.get(), &out.st) != 0) return std::unexpected(IoError::last_os_error());
  if (S_ISDIR(out.st.st_mode)) return std::unexpected(IoError::from_errno(EISDIR));
  if (!S_ISREG(out.st.st_mode)) {
    return std::unexpected(
        IoError::with(std::make_error_code(std::errc::invalid_argument), "not a regular file"));
  }
  return out;
}

IoResult<std::string> read_regular(const std::filesystem::path& path, std::size_t limit) {
  auto opened = open_regular(path);
  if (!opened) return std::unexpected(std::move(opened.error()));
  const auto too_large = [limit] {
    return IoError::with(std::make_error_code(std::errc::file_too_large),
                         "larger than " + std::to_string(limit) + " bytes");
  };
  if (static_cast<std::uintmax_t>(opened->st.st_size) > limit) {
    return std::unexpected(too_large());
  }
  std::string out;
  char chunk[65536];
  while (true) {
    const ssize_t n = ::read(opened->fd.get(), chunk, sizeof chunk);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return std::unexpected(IoError::last_os_error());
    if (n == 0) return out;
    if (out.size() + static_cast<std::size_t>(n) > limit) return std::unexpected(too_large());
    out.append(chunk, static_cast<std::size_t>(n));
  }
}

}  // namespace kiln_os

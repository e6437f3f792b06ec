/*
 * Reads a regular file through a position the object keeps for itself, and fills whole buffers
 * from a stream. The size is taken once at opening, so bytes appended later aren't read. Reads and
 * seeks share the one position, which read_exact_at moves and doesn't put back.
 */
#include "zip_fmt/stream.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include "kiln_os/regular_file.hpp"

namespace jvr_extract::zip_fmt {

kiln_os::IoResult<PlainFile> PlainFile::open(const std::filesystem::path& path) {
  auto opened = kiln_os::open_regular(path);
  if (!opened) return std::unexpected(std::move(opened.error()));
  PlainFile file;
  file.fd_ = std::move(opened->fd);
  file.size_ = static_cast<std::uint64_t>(opened->st.st_size);
  return file;
}

kiln_os::IoResult<std::size_t> PlainFile::read(std::span<std::byte> into) {
  if (pos_ >= size_) return 0;
  for (;;) {
    const ssize_t n = ::pread(fd_.get(), into.data(), into.size(), static_cast<off_t>(pos_));
    if (n >= 0) {
      pos_ += static_cast<std::uint64_t>(n);
      return static_cast<std::size_t>(n);
    }
    // A signal that interrupts the call is no failure: the position hasn't moved, so the loop asks
    // again for the same bytes.
    if (errno != EINTR) return std::unexpected(kiln_os::IoError::last_os_error());
  }
}

void PlainFile::seek(std::int64_t offset, volumes::Whence whence) {
  pos_ = volumes::seek_target(pos_, size_, offset, whence);
}

kiln_os::IoResult<bool> read_exact_at(Stream& stream, std::uint64_t offset,
                                      std::span<std::byte> into) {
  stream.seek(static_cast<std::int64_t>(offset), volumes::Whence::Start);
  while (!into.empty()) {
    auto n = stream.read(into);
    if (!n) return std::unexpected(std::move(n.error()));
    // Zero with room left means the end; bytes already read stay in the buffer.
    if (*n == 0) return false;
    into = into.subspan(*n);
  }
  return true;
}

}  // namespace jvr_extract::zip_fmt

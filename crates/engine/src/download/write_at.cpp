/*
 * Writes a whole span to a descriptor at a given offset, repeating after short or interrupted
 * writes until nothing is left or one fails.
 */
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <system_error>

#include "jvr_engine/download/writer.hpp"

namespace jvr_engine::download {

jvr_platform::IoResult<void> write_all_at(int fd, std::uint64_t offset,
                                          std::span<const std::uint8_t> bytes) {
  // The kernel writes at most about 2 GiB per call; larger spans go in slices.
  constexpr std::size_t kLargestWrite = std::size_t{1} << 30;
  while (!bytes.empty()) {
    const std::size_t n = std::min(bytes.size(), kLargestWrite);
    const ssize_t put = ::pwrite(fd, bytes.data(), n, static_cast<off_t>(offset));
    if (put < 0) {
      // Interrupted before any byte was written: span and offset are unchanged, so the same slice
      // is tried again.
      if (errno == EINTR) continue;
      return std::unexpected(jvr_platform::IoError::last_os_error());
    }
    if (put == 0) {
      return std::unexpected(jvr_platform::IoError::with(std::make_error_code(std::errc::io_error),
                                                         "failed to write whole buffer"));
    }
    // A short write (put below n) moves both by what was taken, so the next round continues there.
    bytes = bytes.subspan(static_cast<std::size_t>(put));
    offset += static_cast<std::uint64_t>(put);
  }
  return {};
}

}  // namespace jvr_engine::download

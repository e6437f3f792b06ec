#include "jvr_torrent/source.hpp"

#include <fcntl.h>
#include <unistd.h>
#include <cerrno>

#include "kiln_os/regular_file.hpp"
#include "kiln_os/unique_fd.hpp"
#include "kiln_text/ascii.hpp"
#include "kiln_text/space.hpp"

namespace jvr_torrent {

std::optional<Source> Source::magnet(std::string_view text) {
  const std::string_view link = kiln_text::trim_unicode(text);
  if (!kiln_text::starts_with_ascii(link, "magnet:?")) return std::nullopt;
  return Source{Magnet{std::string(link)}};
}

kiln_os::IoResult<std::vector<std::uint8_t>> read_file(const std::filesystem::path& path) {
  // A FIFO or a device named as a .torrent is refused, not waited on.
  auto opened = kiln_os::open_regular(path);
  if (!opened) return std::unexpected(std::move(opened.error()));
  const kiln_os::UniqueFd fd = std::move(opened->fd);
  std::vector<std::uint8_t> bytes;
  // One byte past the limit tells a file of exactly the limit from a larger one.
  const std::size_t cap = kMaxTorrentFile + 1;
  bytes.resize(64 * 1024);
  std::size_t got = 0;
  while (got < cap) {
    if (got == bytes.size()) bytes.resize(std::min(cap, bytes.size() * 2));
    const ssize_t n = ::read(fd.get(), bytes.data() + got, bytes.size() - got);
    if (n < 0) {
      if (errno == EINTR) continue;
      return std::unexpected(kiln_os::IoError::last_os_error());
    }
    if (n == 0) break;
    got += static_cast<std::size_t>(n);
  }
  if (got > kMaxTorrentFile) {
    return std::unexpected(kiln_os::IoError::with(std::make_error_code(std::errc::invalid_argument),
                                                  "larger than a .torrent file can be"));
  }
  bytes.resize(got);
  return bytes;
}

}  // namespace jvr_torrent

#include "files/whole_file.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "kiln_os/regular_file.hpp"
#include "kiln_os/unique_fd.hpp"

namespace jvr_torrent::files {

namespace {

// The session's records and a blocklist's text stay far below this; whatever stands in the
// place of one (a FIFO, a device) is refused rather than read without end.
constexpr std::size_t kMaxWholeFile = std::size_t{512} << 20;

}  // namespace

std::optional<std::string> whole_file(const std::filesystem::path& path) {
  auto text = kiln_os::read_regular(path, kMaxWholeFile);
  if (!text) return std::nullopt;
  return std::move(*text);
}

bool write_whole(const std::filesystem::path& path, std::string_view bytes) {
  // The session's files tell what the user downloads: the owner's alone.
  kiln_os::UniqueFd fd(::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600));
  if (!fd || ::fchmod(fd.get(), 0600) != 0) return false;
  std::size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t n = ::write(fd.get(), bytes.data() + done, bytes.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    done += static_cast<std::size_t>(n);
  }
  return true;
}

}  // namespace jvr_torrent::files

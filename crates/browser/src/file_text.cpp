#include "file_text.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

#include "jvr_platform/unique_fd.hpp"
#include "kiln_text/utf8.hpp"

namespace jvr_browser::detail {

std::optional<std::string> read_utf8_file(const std::filesystem::path& path) {
  jvr_platform::UniqueFd fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
  if (!fd) return std::nullopt;
  std::string text;
  char buffer[8192];
  while (true) {
    ssize_t n = ::read(fd.get(), buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    // A folder opens but fails here (EISDIR).
    if (n < 0) return std::nullopt;
    if (n == 0) break;
    text.append(buffer, static_cast<std::size_t>(n));
  }
  if (!kiln_text::valid_utf8(text)) return std::nullopt;
  return text;
}

}  // namespace jvr_browser::detail

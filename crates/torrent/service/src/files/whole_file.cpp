#include "files/whole_file.hpp"

#include "kiln_os/regular_file.hpp"

namespace jvr_torrent::files {

namespace {

// The session's records and a blocklist's text stay far below this; whatever stands in the
// place of one (a FIFO, a device) is refused rather than read without end.
constexpr std::size_t kMaxWholeFile = std::size_t{512} << 20;

}  // namespace

std::optional<std::string> whole_file(const std::filesystem::path& path) {
  auto text = kiln_os::read_own(path, kMaxWholeFile);
  if (!text) return std::nullopt;
  return std::move(*text);
}

bool write_whole(const std::filesystem::path& path, std::string_view bytes) {
  // The session's files tell what the user downloads: the owner's alone.
  return kiln_os::write_own(path, bytes, 0600).has_value();
}

}  // namespace jvr_torrent::files

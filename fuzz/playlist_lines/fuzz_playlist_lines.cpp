// yt-dlp's --flat-playlist output as the playlist listing reads it from the helper's output:
// the first line is the playlist page's address, the rest what yt-dlp printed, read until the
// end or the listing's most entries.

#include <fcntl.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "jvr_fuzz/input.hpp"
#include "jvr_fuzz/temp_file.hpp"
#include "jvr_tools/playlist.hpp"
#include "playlist/lines.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  namespace playlist = jvr_tools::playlist;
  const auto [page, output] = jvr_fuzz::first_line(jvr_fuzz::text_of(data, size));
  const jvr_fuzz::TempFile input("stdout", reinterpret_cast<const std::uint8_t*>(output.data()),
                                 output.size());
  const int fd = ::open(input.path().c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return 0;
  playlist::Parts parts;
  playlist::read_lines(fd, parts, page, 1);
  ::close(fd);
  // The view shows at most the listing's limit, each entry an http or https address.
  if (parts.state.entries.size() > playlist::kMaxEntries) std::abort();
  for (const auto& entry : parts.state.entries) {
    if (!entry.address.starts_with("http://") && !entry.address.starts_with("https://")) {
      std::abort();
    }
    if (entry.duration && !(*entry.duration >= 0)) std::abort();
  }
  return 0;
}

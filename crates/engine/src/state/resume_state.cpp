#include "jvr_engine/state/resume_state.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <system_error>
#include <utility>

#include "jvr_platform/unique_fd.hpp"
#include "kiln_atomic/atomic_write.hpp"
#include "kiln_os/regular_file.hpp"
#include "kiln_text/utf8.hpp"
#include "state_json.hpp"

namespace jvr_engine::state {
namespace {

using jvr_platform::IoError;
using jvr_platform::IoResult;

// The largest state a run writes: kMaxSegments records of at most 122 bytes as written (8 MiB),
// with as much again for the addresses, the path and the rest.
constexpr std::uint64_t kMaxStateBytes = 16 << 20;

IoResult<std::string> read_whole(const std::filesystem::path& path) {
  auto opened = kiln_os::open_regular(path);
  if (!opened) return std::unexpected(std::move(opened.error()));
  const jvr_platform::UniqueFd fd = std::move(opened->fd);
  const struct stat info = opened->st;
  const auto too_large = [] {
    return std::unexpected(IoError::with(std::make_error_code(std::errc::file_too_large),
                                         "too large for a resume state file"));
  };
  if (static_cast<std::uint64_t>(info.st_size) > kMaxStateBytes) return too_large();
  std::string text;
  char buffer[8192];
  while (true) {
    ssize_t n = ::read(fd.get(), buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return std::unexpected(IoError::last_os_error());
    if (n == 0) return text;
    // A file that grows while it is read stops at the same bound.
    if (text.size() + static_cast<std::size_t>(n) > kMaxStateBytes) return too_large();
    text.append(buffer, static_cast<std::size_t>(n));
  }
}

IoResult<void> flush(int fd) {
  while (::fdatasync(fd) != 0) {
    if (errno != EINTR) return std::unexpected(IoError::last_os_error());
  }
  return {};
}

}  // namespace

std::filesystem::path state_path(const std::filesystem::path& dest) {
  std::filesystem::path p = dest;
  p += ".jvr.json";
  return p;
}

std::expected<ResumeState, std::string> ResumeState::load(const std::filesystem::path& path) {
  const std::string shown = path.string();
  auto text = read_whole(path);
  if (!text) return std::unexpected(shown + ": " + text.error().message);
  // The JSON library would skip a byte-order mark silently; no writer of this file makes one.
  if (text->starts_with("\xEF\xBB\xBF")) {
    return std::unexpected(shown +
                           ": syntax error while parsing value - unexpected byte-order mark at "
                           "line 1, column 1");
  }
  auto state = decode(*text);
  if (!state) return std::unexpected(shown + ": " + state.error());
  if (state->version != 1) {
    return std::unexpected(shown + ": unsupported version " + std::to_string(state->version));
  }
  return state;
}

jvr_platform::IoResult<void> ResumeState::write(const std::filesystem::path& path) const {
  if (!kiln_text::valid_utf8(dest.native())) {
    return std::unexpected(IoError::with(std::make_error_code(std::errc::invalid_argument),
                                         "path contains invalid UTF-8 characters"));
  }
  // Private whatever the umask: `url` and `final_url` may carry a login or a token. A rename
  // that a power cut undoes leaves the former state, which claims no more than this one: the
  // folder needs no sync.
  return kiln_atomic::atomic_write(path, encode(*this), kiln_atomic::Privacy::Private,
                                   kiln_atomic::Lasting::Content);
}

jvr_platform::IoResult<void> ResumeState::save(const std::filesystem::path& path,
                                               std::vector<planner::SavedSegment> segments,
                                               int part_fd) {
  return save(path, std::move(segments), [part_fd] { return flush(part_fd); });
}

jvr_platform::IoResult<void> ResumeState::save(
    const std::filesystem::path& path, std::vector<planner::SavedSegment> segments,
    const std::function<jvr_platform::IoResult<void>()>& flush) {
  // Segments that claim no byte ask nothing of the part file: the first save of a fresh run.
  const bool claims = std::ranges::any_of(
      segments, [](const planner::SavedSegment& s) { return s.cursor > s.start; });
  if (claims) {
    if (auto flushed = flush(); !flushed) return flushed;
  }
  this->segments = std::move(segments);
  return write(path);
}

jvr_platform::IoResult<void> ResumeState::save(const std::filesystem::path& path,
                                               std::vector<planner::SavedSegment> segments,
                                               const std::filesystem::path& part_file) {
  // Syncing through any descriptor of the file reaches all of its data.
  auto opened = kiln_os::open_regular(part_file);
  if (!opened) return std::unexpected(std::move(opened.error()));
  return save(path, std::move(segments), opened->fd.get());
}

std::uint64_t ResumeState::downloaded() const {
  std::uint64_t sum = 0;
  // A loaded file is not checked; a cursor before its start counts nothing rather than wrap.
  for (const auto& s : segments)
    sum += s.cursor > s.start ? s.cursor - s.start : 0;
  return sum;
}

}  // namespace jvr_engine::state

/*
 * Opens a path without blocking, checks the opened descriptor with fstat, and only then reads,
 * truncates or hands it on, so check and use concern the same file even if the path is replaced in
 * between. Failures come back as `IoError` values. `read_own` and `open_own` wrap the plain
 * functions and pass the failure's message to `tell_refused`, which builds a sentence and posts it
 * through `tell_about` to one board shared by the process. `take_refusals` empties the board's
 * queue but not its memory of told paths.
 */
#include "kiln_os/regular_file.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <mutex>
#include <set>
#include <utility>

namespace kiln_os {
namespace {

IoError refused_kind(mode_t mode) {
  // A folder keeps its own code so that callers can tell it apart; the other kinds share
  // invalid_argument and differ only in their text.
  if (S_ISDIR(mode))
    return IoError::with(std::make_error_code(std::errc::is_a_directory),
                         what_is(mode) + ", not a file");
  return IoError::with(std::make_error_code(std::errc::invalid_argument),
                       what_is(mode) + ", not a file");
}

IoError too_large(std::size_t limit) {
  return IoError::with(std::make_error_code(std::errc::file_too_large),
                       "larger than " + size_text(limit));
}

int link_flag(Links links) {
  return links == Links::refuse ? O_NOFOLLOW : 0;
}

// With O_NOFOLLOW the system answers a link with ELOOP, whose own text speaks of many levels.
IoError open_error(int err, Links links) {
  if (err == ELOOP && links == Links::refuse) {
    return IoError::with(std::error_code(err, std::system_category()), "a link, not a file");
  }
  // Opening a folder for writing fails here, while opening one for reading succeeds and is refused
  // after fstat by `refused_kind`; both end in the same code and words.
  if (err == EISDIR) {
    return IoError::with(std::make_error_code(std::errc::is_a_directory), "a folder, not a file");
  }
  if (err == ENXIO) {
    // A FIFO without a reader, opened for writing without waiting.
    return IoError::with(std::make_error_code(std::errc::invalid_argument), "a FIFO, not a file");
  }
  return IoError::from_errno(err);
}

// The mutex guards both containers. `told` only grows, and is keyed by the path's text, so two
// spellings of one file count as two.
struct Board {
  std::mutex mutex;
  std::set<std::string> told;
  std::vector<std::string> waiting;
};

// One board for the process: a refusal found deep in any layer reaches the one place that
// shows it, and a file refused at every tick is told once.
Board& board() {
  static Board b;
  return b;
}

// A missing file is usual; a link in its place that leads nowhere is not, and is told.
void tell_unless_missing(const std::filesystem::path& path, const IoError& error) {
  if (!error.is(std::errc::no_such_file_or_directory)) {
    tell_refused(path, error.message);
    return;
  }
  // ENOENT means either nothing at the path or a link whose target is missing. read_symlink
  // succeeds only for the link, so a plainly missing file stays silent.
  std::error_code ec;
  const auto target = std::filesystem::read_symlink(path, ec);
  if (!ec) tell_refused(path, "a link to " + target.string() + ", which is not there");
}

}  // namespace

std::string what_is(mode_t mode) {
  if (S_ISFIFO(mode)) return "a FIFO";
  if (S_ISDIR(mode)) return "a folder";
  if (S_ISCHR(mode) || S_ISBLK(mode)) return "a device";
  if (S_ISSOCK(mode)) return "a socket";
  if (S_ISLNK(mode)) return "a link";
  if (S_ISREG(mode)) return "a file";
  return "something else";
}

// Picks the largest unit that divides evenly, so nothing is rounded: 67108864 gives "64 MiB",
// 1572864 gives "1536 KiB" and 1500 gives "1500 bytes".
std::string size_text(std::size_t bytes) {
  constexpr std::size_t kKiB = 1024;
  if (bytes >= kKiB * kKiB && bytes % (kKiB * kKiB) == 0)
    return std::to_string(bytes / (kKiB * kKiB)) + " MiB";
  if (bytes >= kKiB && bytes % kKiB == 0) return std::to_string(bytes / kKiB) + " KiB";
  return std::to_string(bytes) + " bytes";
}

IoResult<RegularFile> open_regular(const std::filesystem::path& path, Links links) {
  RegularFile out{
      UniqueFd(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | link_flag(links)))};
  if (!out.fd) return std::unexpected(open_error(errno, links));
  if (::fstat(out.fd.get(), &out.st) != 0) return std::unexpected(IoError::last_os_error());
  if (!S_ISREG(out.st.st_mode)) return std::unexpected(refused_kind(out.st.st_mode));
  return out;
}

IoResult<std::string> read_regular(const std::filesystem::path& path, std::size_t limit,
                                   Links links) {
  auto opened = open_regular(path, links);
  if (!opened) return std::unexpected(std::move(opened.error()));
  // Refuses by the reported size before reading anything; the loop below still counts, because the
  // file can grow meanwhile.
  if (static_cast<std::uintmax_t>(opened->st.st_size) > limit) {
    return std::unexpected(too_large(limit));
  }
  std::string out;
  char chunk[65536];
  while (true) {
    const ssize_t n = ::read(opened->fd.get(), chunk, sizeof chunk);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return std::unexpected(IoError::last_os_error());
    if (n == 0) return out;
    // Tested before appending, so `out` never exceeds the limit. With a limit of 65536, a file of
    // exactly that size passes, and one byte more fails on the next read.
    if (out.size() + static_cast<std::size_t>(n) > limit) return std::unexpected(too_large(limit));
    out.append(chunk, static_cast<std::size_t>(n));
  }
}

IoResult<std::string> read_head(const std::filesystem::path& path, std::size_t limit, Links links) {
  auto opened = open_regular(path, links);
  if (!opened) return std::unexpected(std::move(opened.error()));
  // The whole `limit` is allocated up front whatever the file's size, so this suits small limits.
  std::string out(limit, '\0');
  std::size_t got = 0;
  while (got < limit) {
    const ssize_t n = ::read(opened->fd.get(), out.data() + got, limit - got);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return std::unexpected(IoError::last_os_error());
    if (n == 0) break;
    got += static_cast<std::size_t>(n);
  }
  // Cuts the unfilled zeros: a 10-byte file read with a limit of 512 gives 10 bytes.
  out.resize(got);
  return out;
}

IoResult<std::string> read_own(const std::filesystem::path& path, std::size_t limit, Links links) {
  auto text = read_regular(path, limit, links);
  if (!text) tell_unless_missing(path, text.error());
  return text;
}

IoResult<UniqueFd> open_writable(const std::filesystem::path& path, int flags, mode_t mode,
                                 Links links) {
  // O_TRUNC is held back from open, which would otherwise act before the kind of file is known;
  // ftruncate does it last.
  const bool truncate = (flags & O_TRUNC) != 0;
  const int open_flags = (flags & ~O_TRUNC) | O_CLOEXEC | O_NONBLOCK | link_flag(links);
  UniqueFd fd(::open(path.c_str(), open_flags, mode));
  if (!fd) return std::unexpected(open_error(errno, links));
  struct stat st {};
  if (::fstat(fd.get(), &st) != 0) return std::unexpected(IoError::last_os_error());
  if (!S_ISREG(st.st_mode)) return std::unexpected(refused_kind(st.st_mode));
  // F_SETFL replaces the status flags as a whole, so they are read first and only O_NONBLOCK is
  // cleared; O_APPEND survives.
  const int now = ::fcntl(fd.get(), F_GETFL);
  if (now < 0 || ::fcntl(fd.get(), F_SETFL, now & ~O_NONBLOCK) != 0)
    return std::unexpected(IoError::last_os_error());
  if (truncate && ::ftruncate(fd.get(), 0) != 0) return std::unexpected(IoError::last_os_error());
  return fd;
}

IoResult<UniqueFd> open_own(const std::filesystem::path& path, int flags, mode_t mode,
                            Links links) {
  auto fd = open_writable(path, flags, mode, links);
  if (!fd) tell_unless_missing(path, fd.error());
  return fd;
}

IoResult<void> write_own(const std::filesystem::path& path, std::string_view bytes, mode_t mode) {
  auto fd = open_own(path, O_WRONLY | O_CREAT | O_TRUNC, mode);
  if (!fd) return std::unexpected(std::move(fd.error()));
  // Whatever mode the file had, these records are the user's alone.
  if (::fchmod(fd->get(), mode) != 0) return std::unexpected(IoError::last_os_error());
  // Written after fchmod, so the new bytes never sit in a file that still has its old mode.
  return write_all(fd->get(), bytes);
}

IoResult<void> write_all(int fd, std::string_view bytes) {
  // The view shrinks by what each write took: if 4 of 10 bytes go out, the next call starts at the
  // fifth. Empty input succeeds without a call.
  while (!bytes.empty()) {
    const ssize_t n = ::write(fd, bytes.data(), bytes.size());
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return std::unexpected(IoError::last_os_error());
    bytes.remove_prefix(static_cast<std::size_t>(n));
  }
  return {};
}

bool set_aside(const std::filesystem::path& path, Links links) {
  struct stat st {};
  // lstat looks at a link itself, not its target. A missing path also returns false.
  if (::lstat(path.c_str(), &st) != 0 || S_ISREG(st.st_mode)) return false;
  // A link the user made is theirs to keep unless the file must never be one.
  if (S_ISLNK(st.st_mode) && links == Links::follow) return false;
  std::filesystem::path aside = path;
  // Appended to the full name, so "port.txt" becomes "port.txt.bad" in the same folder.
  aside += ".bad";
  if (::rename(path.c_str(), aside.c_str()) != 0) return false;
  // If this path was told before, the sentence is dropped, but the move stands and the result is
  // still true.
  tell_about(path, path.string() + " was " + what_is(st.st_mode) + ", not a file; it is kept as " +
                       aside.filename().string() + " and the file is made anew.");
  return true;
}

void tell_refused(const std::filesystem::path& path, const std::string& why) {
  tell_about(path,
             path.string() + " could not be used (" + why + "); the program goes on without it.");
}

void tell_about(const std::filesystem::path& path, std::string sentence) {
  Board& b = board();
  std::lock_guard lock(b.mutex);
  // The first sentence for a path wins; later ones are dropped even when their reason differs.
  if (!b.told.insert(path.string()).second) return;
  b.waiting.push_back(std::move(sentence));
}

std::vector<std::string> take_refusals() {
  Board& b = board();
  std::lock_guard lock(b.mutex);
  // Swaps in an empty list under the lock, so each sentence is handed out once.
  return std::exchange(b.waiting, {});
}

}  // namespace kiln_os

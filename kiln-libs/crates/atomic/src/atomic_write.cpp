#include "kiln_atomic/atomic_write.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/uio.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <chrono>
#include <expected>
#include <optional>
#include <thread>

#include "kiln_os/regular_file.hpp"
#include "kiln_os/unique_fd.hpp"
#include "resolve_links.hpp"
#include "save_error.hpp"
#include "temp_name.hpp"

namespace kiln_atomic {

namespace {

using kiln_os::IoError;
using kiln_os::IoResult;
using kiln_os::UniqueFd;

constexpr int kCreateTries = 8;
constexpr int kRenameAttempts = 8;
constexpr std::chrono::milliseconds kFirstRenamePause{10};
constexpr std::chrono::milliseconds kLongestRenamePause{200};

IoResult<void> check(int result) {
  if (result != 0) return std::unexpected(IoError::last_os_error());
  return {};
}

// A long file goes in steps whose write-back starts as each is written, so the closing fsync
// waits for the last step rather than for the whole file.
constexpr std::size_t kWritebackStep = std::size_t{2} << 20;
constexpr std::size_t kBatch = 128;

// Where the writing stands among the pieces.
struct Cursor {
  std::span<const std::string_view> pieces;
  std::size_t piece = 0;
  std::size_t offset = 0;  // in pieces[piece]

  void skip_ended() {
    while (piece < pieces.size() && offset == pieces[piece].size()) {
      ++piece;
      offset = 0;
    }
  }
  void advance(std::size_t put) {
    while (put > 0) {
      const std::size_t rest = pieces[piece].size() - offset;
      const std::size_t taken = std::min(put, rest);
      offset += taken;
      put -= taken;
      skip_ended();
    }
  }
};

// How far the writing has come, across the steps of a file still being made.
struct Progress {
  off64_t written = 0;
  off64_t started = 0;  // where the write-back not yet asked for begins
};

IoResult<void> write_step(int fd, std::span<const std::string_view> pieces, Progress& done) {
  Cursor at{pieces};
  at.skip_ended();
  std::array<iovec, kBatch> batch{};
  while (at.piece < pieces.size()) {
    std::size_t count = 0;
    std::size_t bytes = 0;
    for (std::size_t p = at.piece, skip = at.offset;
         p < pieces.size() && count < batch.size() && bytes < kWritebackStep; ++p, skip = 0) {
      const std::size_t length = std::min(pieces[p].size() - skip, kWritebackStep - bytes);
      if (length == 0) continue;
      // writev only reads through the pointer.
      batch[count++] = iovec{const_cast<char*>(pieces[p].data() + skip), length};
      bytes += length;
    }
    const ssize_t put = ::writev(fd, batch.data(), static_cast<int>(count));
    if (put < 0) {
      if (errno == EINTR) continue;
      return std::unexpected(IoError::last_os_error());
    }
    // A regular file only takes nothing when something is wrong; do not spin on it.
    if (put == 0) return std::unexpected(IoError::from_errno(EIO));
    at.advance(static_cast<std::size_t>(put));
    done.written += put;
    if (done.written - done.started >= static_cast<off64_t>(kWritebackStep)) {
      // Only a head start for the fsync that follows: a failure here changes nothing.
      (void)::sync_file_range(fd, done.started, done.written - done.started, SYNC_FILE_RANGE_WRITE);
      done.started = done.written;
    }
  }
  return {};
}

IoResult<void> write_all(int fd, const NextPieces& next) {
  Progress done;
  while (true) {
    auto pieces = next();
    if (!pieces) return std::unexpected(std::move(pieces.error()));
    if (pieces->empty()) return {};
    if (auto written = write_step(fd, *pieces, done); !written) return written;
  }
}

IoResult<void> sync(int fd) {
  int result = 0;
  do {
    result = ::fsync(fd);
  } while (result != 0 && errno == EINTR);
  return check(result);
}

// Makes the rename itself survive a power cut. Best effort: some file systems refuse to sync
// a folder, and the new content is already in place either way.
void sync_folder(const std::filesystem::path& folder) {
  UniqueFd dir(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (dir) (void)::fsync(dir.get());
}

struct TempFile {
  std::filesystem::path path;
  UniqueFd fd;
};

IoResult<TempFile> create_temp(const std::filesystem::path& folder,
                               const std::filesystem::path& file_name, mode_t mode,
                               const detail::SaveContext& context) {
  std::optional<IoError> taken;
  for (int attempt = 0; attempt < kCreateTries; ++attempt) {
    TempFile temp{folder / detail::temp_name(file_name.native()), {}};
    // O_EXCL: never open a file (or follow a link) that someone else put at this name.
    int fd = -1;
    do {
      fd = ::open(temp.path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, mode);
    } while (fd < 0 && errno == EINTR);
    if (fd >= 0) {
      temp.fd.reset(fd);
      return temp;
    }
    IoError error = IoError::last_os_error();
    if (!error.is(std::errc::file_exists)) {
      return std::unexpected(detail::write_error(error, context));
    }
    taken = std::move(error);
  }
  return std::unexpected(
      IoError::with(taken->code, folder.string() + ": could not create a temporary file"));
}

IoResult<void> fill(int fd, const NextPieces& bytes, std::optional<mode_t> mode) {
  // The mode is set before any byte goes in, so a secret is never readable by others.
  if (mode) {
    if (auto changed = check(::fchmod(fd, *mode)); !changed) return changed;
  }
  if (auto written = write_all(fd, bytes); !written) return written;
  return sync(fd);
}

}  // namespace

NextPieces in_one_step(std::span<const std::string_view> pieces) {
  return [pieces, given = false]() mutable -> IoResult<std::span<const std::string_view>> {
    if (given) return std::span<const std::string_view>();
    given = true;
    return pieces;
  };
}

IoResult<void> RealFs::rename(const std::filesystem::path& from, const std::filesystem::path& to) {
  return check(::rename(from.c_str(), to.c_str()));
}

IoResult<void> atomic_write(AtomicFs& fs, const std::filesystem::path& path,
                            std::span<const std::uint8_t> bytes, Privacy privacy, Lasting lasting) {
  const std::string_view whole(reinterpret_cast<const char*>(bytes.data()), bytes.size());
  return atomic_write(fs, path, std::span<const std::string_view>(&whole, 1), privacy, lasting);
}

IoResult<void> atomic_write(AtomicFs& fs, const std::filesystem::path& path,
                            std::span<const std::string_view> bytes, Privacy privacy,
                            Lasting lasting) {
  return atomic_write(fs, path, in_one_step(bytes), privacy, lasting);
}

IoResult<void> atomic_write(AtomicFs& fs, const std::filesystem::path& path,
                            const NextPieces& bytes, Privacy privacy, Lasting lasting) {
  auto resolved = detail::resolve_links(path);
  if (!resolved) return std::unexpected(std::move(resolved.error()));
  const std::filesystem::path target = std::move(*resolved);

  const std::filesystem::path file_name = target.filename();
  // "." and ".." name folders; a temporary file named after them would be renamed over one.
  if (file_name.empty() || file_name == "." || file_name == "..") {
    return std::unexpected(IoError::with(std::make_error_code(std::errc::invalid_argument),
                                         path.string() + ": not a file path"));
  }
  std::filesystem::path folder = target.parent_path();
  if (folder.empty()) folder = ".";

  struct stat old {};
  const bool existed = ::stat(target.c_str(), &old) == 0;
  const detail::SaveContext context{path, folder, existed};
  // A FIFO, a device or a folder in the file's place is nothing of ours to replace.
  if (existed && !S_ISREG(old.st_mode)) {
    const std::string why = kiln_os::what_is(old.st_mode) + ", not a file";
    return std::unexpected(IoError::with(
        std::make_error_code(S_ISDIR(old.st_mode) ? std::errc::is_a_directory
                                                  : std::errc::invalid_argument),
        "cannot save " + path.string() + ": it is " + why + "; the original file was not changed"));
  }

  std::optional<mode_t> mode;
  if (privacy == Privacy::Private) {
    // Exactly 0600 whatever the umask says.
    mode = S_IRUSR | S_IWUSR;
  } else if (existed) {
    mode = old.st_mode & 07777;
  }
  const mode_t create_mode = privacy == Privacy::Private ? S_IRUSR | S_IWUSR : 0666;

  auto temp = create_temp(folder, file_name, create_mode, context);
  if (!temp) return std::unexpected(std::move(temp.error()));
  if (auto filled = fill(temp->fd.get(), bytes, mode); !filled) {
    temp->fd.reset();
    (void)::unlink(temp->path.c_str());
    return std::unexpected(detail::write_error(filled.error(), context));
  }
  temp->fd.reset();

  // Scanners and indexers hold files open for a moment; a short wait usually gets past them.
  std::chrono::milliseconds pause = kFirstRenamePause;
  for (int attempt = 1;; ++attempt) {
    auto renamed = fs.rename(temp->path, target);
    if (renamed) {
      if (lasting == Lasting::Rename) sync_folder(folder);
      return {};
    }
    if (attempt == kRenameAttempts || !is_transient_lock(renamed.error())) {
      (void)::unlink(temp->path.c_str());
      return std::unexpected(detail::rename_error(renamed.error(), context));
    }
    std::this_thread::sleep_for(pause);
    pause = std::min(pause * 2, kLongestRenamePause);
  }
}

IoResult<void> atomic_write(AtomicFs& fs, const std::filesystem::path& path, std::string_view bytes,
                            Privacy privacy) {
  return atomic_write(fs, path,
                      std::span<const std::uint8_t>(
                          reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()),
                      privacy);
}

IoResult<void> atomic_write(const std::filesystem::path& path, std::span<const std::uint8_t> bytes,
                            Privacy privacy) {
  RealFs fs;
  return atomic_write(fs, path, bytes, privacy);
}

IoResult<void> atomic_write(const std::filesystem::path& path, std::string_view bytes,
                            Privacy privacy, Lasting lasting) {
  RealFs fs;
  return atomic_write(fs, path,
                      std::span<const std::uint8_t>(
                          reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()),
                      privacy, lasting);
}

IoResult<void> atomic_write(const std::filesystem::path& path,
                            std::span<const std::string_view> pieces, Privacy privacy,
                            Lasting lasting) {
  RealFs fs;
  return atomic_write(fs, path, pieces, privacy, lasting);
}

IoResult<void> atomic_write(const std::filesystem::path& path, const NextPieces& next,
                            Privacy privacy, Lasting lasting) {
  RealFs fs;
  return atomic_write(fs, path, next, privacy, lasting);
}

bool is_transient_lock(const IoError& error) {
  return error.is(std::errc::permission_denied) || error.is(std::errc::operation_not_permitted) ||
         error.is(std::errc::device_or_resource_busy) || error.is(std::errc::text_file_busy);
}

}  // namespace kiln_atomic

#include "jvr_platform/data_dir.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <mutex>

#include "jvr_platform/file_lock.hpp"
#include "jvr_platform/known_folders.hpp"
#include "jvr_platform/process.hpp"
#include "kiln_os/regular_file.hpp"

namespace jvr_platform {
namespace {

namespace fs = std::filesystem;

// Set-once cells: written under the mutex at most once, then only read.
struct Cells {
  std::mutex mutex;
  std::optional<fs::path> fixed;
  std::once_flag resolved_once;
  std::optional<fs::path> resolved;
  std::once_flag portable_once;
  std::optional<fs::path> portable;
};

Cells& cells() {
  static Cells c;
  return c;
}

}  // namespace

void set_data_dir(const fs::path& folder) {
  Cells& c = cells();
  std::lock_guard lock(c.mutex);
  if (!c.fixed) c.fixed = folder;
}

fs::path full(const fs::path& path) {
  std::error_code ec;
  fs::path absolute = fs::absolute(path, ec);
  return ec || path.empty() ? path : absolute;
}

namespace detail {

std::optional<fs::path> portable_dir_of(const fs::path& program) {
  if (!program.has_parent_path()) return std::nullopt;
  fs::path folder = program.parent_path() / "data";
  std::error_code ec;
  if (!fs::is_directory(folder, ec)) return std::nullopt;
  fs::path probe = folder / kWriteTestFile;
  if (!kiln_os::open_own(probe, O_WRONLY | O_CREAT | O_TRUNC, 0644)) return std::nullopt;
  fs::remove(probe, ec);
  return folder;
}

std::optional<fs::path> resolve_data_dir() {
  // An empty value counts as unset: it would scatter state files into the current folder.
  if (const char* env = std::getenv("JVR_DATA_DIR"); env != nullptr && *env != '\0') {
    return full(env);
  }
  if (auto portable = portable_dir()) return portable;
  auto roaming = known_folder(KnownFolder::RoamingAppData);
  if (!roaming) return std::nullopt;
  fs::path now = *roaming / "skerrydownloadmanager";
  fs::path old = *roaming / "tidewell";
  std::error_code ec;
  if (!fs::exists(fs::symlink_status(now, ec)) && fs::is_directory(old, ec)) {
    fs::rename(old, now, ec);
  }
  return now;
}

}  // namespace detail

std::optional<fs::path> portable_dir() {
  Cells& c = cells();
  std::call_once(c.portable_once, [&c] {
    if (auto exe = current_exe()) c.portable = detail::portable_dir_of(*exe);
  });
  return c.portable;
}

std::optional<fs::path> data_dir() {
  Cells& c = cells();
  {
    std::lock_guard lock(c.mutex);
    if (c.fixed) return c.fixed;
  }
  std::call_once(c.resolved_once, [&c] { c.resolved = detail::resolve_data_dir(); });
  return c.resolved;
}

bool create_private_folder(const fs::path& folder) {
  std::error_code ec;
  if (struct stat st{}; ::stat(folder.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) {
    // A folder made earlier with looser modes (or by hand) is closed to others as a new one
    // is; one of another user's is left as it is.
    if ((st.st_mode & 077) != 0 && st.st_uid == ::geteuid()) ::chmod(folder.c_str(), 0700);
    return true;
  }
  if (folder.has_parent_path() && folder.parent_path() != folder) {
    fs::create_directories(folder.parent_path(), ec);
  }
  if (::mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST) return false;
  return fs::is_directory(folder, ec);
}

std::expected<UniqueFd, LockRefusal> instance_lock() {
  auto dir = data_dir();
  if (!dir) return std::unexpected(LockRefusal{false, "no data folder"});
  if (!create_private_folder(*dir))
    return std::unexpected(
        LockRefusal{false, "the data folder " + dir->string() + " cannot be made"});
  const fs::path lock = *dir / kInstanceLockFile;
  // Only a file is ever locked, so a FIFO, a folder, a device or a link in its place holds no
  // other copy's lock: it goes aside (and is told), and the lock is made anew.
  kiln_os::set_aside(lock, kiln_os::Links::refuse);
  return try_lock_file(lock);
}

}  // namespace jvr_platform

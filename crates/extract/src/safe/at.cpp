/*
 * Carries out file-system steps on names relative to an open directory descriptor, so that a
 * folder renamed or swapped elsewhere in the path doesn't redirect them. Walking down goes through
 * open_one(), which remove_tree() uses as well. Creating and renaming let the kernel refuse a
 * taken name and then try the next numbered one.
 */
#include "safe/at.hpp"

#include <dirent.h>
#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "jvr_extract/safe.hpp"

namespace jvr_extract::safe::at {
namespace {

constexpr int kDirFlags = O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC;

// Called after a failed open, so it overwrites errno; the caller has to save its own value first.
bool is_link(int dir, const std::string& name) {
  struct stat st {};
  return ::fstatat(dir, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISLNK(st.st_mode);
}

// Opens one folder below dir; a link in its place is reported, not followed.
kiln_os::IoResult<Reached> open_one(int dir, const std::string& name, bool create) {
  // Normally the first round finds nothing and makes the folder, and the second opens it. The
  // third allows for the folder vanishing in between.
  for (int attempt = 0; attempt < 3; ++attempt) {
    const int fd = ::openat(dir, name.c_str(), kDirFlags);
    if (fd >= 0) return Reached{kiln_os::UniqueFd(fd), false};
    const int err = errno;
    // With O_DIRECTORY and O_NOFOLLOW together, Linux reports a link as ENOTDIR, the same as a
    // plain file, so is_link() has to tell the two apart.
    if (err == ELOOP || (err == ENOTDIR && is_link(dir, name))) return Reached{{}, true};
    if (err != ENOENT || !create) return std::unexpected(kiln_os::IoError::from_errno(err));
    // Someone else may make it first; opening it again settles what it is.
    if (::mkdirat(dir, name.c_str(), 0777) != 0 && errno != EEXIST) {
      return std::unexpected(kiln_os::IoError::last_os_error());
    }
  }
  return std::unexpected(kiln_os::IoError::from_errno(ENOENT));
}

}  // namespace

kiln_os::IoResult<Reached> open_dirs(int dir, const std::filesystem::path& rel, bool create) {
  // Opening "." gives the walk a descriptor of its own to close, and the caller keeps dir. An
  // empty rel returns this one. Components are opened as they stand, ".." included, so rel must
  // already be free of them.
  const int start = ::openat(dir, ".", kDirFlags);
  if (start < 0) return std::unexpected(kiln_os::IoError::last_os_error());
  Reached here{kiln_os::UniqueFd(start), false};
  for (const auto& part : rel) {
    auto next = open_one(here.fd.get(), part.native(), create);
    if (!next || next->through_link) return next;
    here = std::move(*next);
  }
  return here;
}

bool exists(int dir, const std::string& name) {
  struct stat st {};
  // Just ENOENT means free; a name that can't be looked up counts as taken.
  return ::fstatat(dir, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 || errno != ENOENT;
}

kiln_os::IoResult<kiln_os::UniqueFd> create_file(int dir, const std::string& name) {
  std::string candidate = name;
  for (std::uint64_t n = 1;; ++n) {
    if (!exists(dir, candidate)) {
      // The check above is only a shortcut. O_EXCL decides, and a name taken since then leads to
      // the next number.
      const int fd = ::openat(dir, candidate.c_str(),
                              O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
      if (fd >= 0) return kiln_os::UniqueFd(fd);
      if (errno != EEXIST) return std::unexpected(kiln_os::IoError::last_os_error());
    }
    candidate = numbered_name(name, n);
  }
}

kiln_os::IoResult<Placed> rename_free(int from_dir, const std::string& from, int to_dir,
                                      const std::string& wanted) {
  std::string candidate = wanted;
  for (std::uint64_t n = 1;; ++n) {
    if (::renameat2(from_dir, from.c_str(), to_dir, candidate.c_str(), RENAME_NOREPLACE) == 0) {
      // n is still 1 when the wanted name itself worked. If "a.txt" is taken, "a (1).txt" is tried
      // with n at 2 and renamed is true.
      return Placed{candidate, n > 1};
    }
    if (errno != EEXIST) return std::unexpected(kiln_os::IoError::last_os_error());
    candidate = numbered_name(wanted, n);
  }
}

kiln_os::IoResult<std::vector<std::string>> list(int dir) {
  // fdopendir takes over the descriptor and closedir closes it, so dir itself can't be handed
  // over.
  const int fd = ::openat(dir, ".", kDirFlags);
  if (fd < 0) return std::unexpected(kiln_os::IoError::last_os_error());
  DIR* stream = ::fdopendir(fd);
  if (stream == nullptr) {
    kiln_os::IoError failed = kiln_os::IoError::last_os_error();
    ::close(fd);
    return std::unexpected(std::move(failed));
  }
  std::vector<std::string> names;
  // readdir returns null both at the end and on failure; errno, cleared before each call, tells
  // them apart.
  errno = 0;
  while (const dirent* entry = ::readdir(stream)) {
    const std::string_view name = entry->d_name;
    if (name != "." && name != "..") names.emplace_back(name);
    errno = 0;
  }
  // Saved before closedir can change it.
  const int err = errno;
  ::closedir(stream);
  if (err != 0) return std::unexpected(kiln_os::IoError::from_errno(err));
  return names;
}

kiln_os::IoResult<void> remove_tree(int dir, const std::string& name) {
  if (::unlinkat(dir, name.c_str(), 0) == 0) return {};
  // unlinkat refuses a folder with EISDIR on Linux and EPERM by POSIX. Anything else but ENOENT is
  // a real failure, and an entry already gone counts as removed.
  if (errno != EISDIR && errno != EPERM) {
    if (errno == ENOENT) return {};
    return std::unexpected(kiln_os::IoError::last_os_error());
  }
  auto below = open_one(dir, name, false);
  if (!below) return std::unexpected(below.error());
  if (!below->through_link) {
    // The names are read in full before the first child is removed, so deleting doesn't disturb
    // the listing. One descriptor stays open per level of depth.
    auto names = list(below->fd.get());
    if (!names) return std::unexpected(names.error());
    for (const auto& child : *names) {
      if (auto removed = remove_tree(below->fd.get(), child); !removed) return removed;
    }
  }
  if (::unlinkat(dir, name.c_str(), AT_REMOVEDIR) != 0 && errno != ENOENT) {
    return std::unexpected(kiln_os::IoError::last_os_error());
  }
  return {};
}

}  // namespace jvr_extract::safe::at

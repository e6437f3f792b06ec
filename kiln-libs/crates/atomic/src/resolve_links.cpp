/*
 * Follows a chain of symbolic links one lstat and one readlink at a time until it reaches
 * something that is not a link.
 */
#include "resolve_links.hpp"

#include <limits.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <expected>
#include <string>
#include <vector>

namespace kiln_atomic::detail {

namespace {

// The system stops at 40 links in one lookup too; more is almost surely a loop.
constexpr int kMaxLinks = 40;

kiln_os::IoResult<std::filesystem::path> read_link(const std::filesystem::path& link,
                                                   const struct stat& info) {
  // st_size gives the target's length, and the extra byte lets a complete read fall short of full:
  // "plain.txt" gets 10 bytes and fills 9. Links that report size 0 start at PATH_MAX.
  std::vector<char> buffer(info.st_size > 0 ? static_cast<std::size_t>(info.st_size) + 1
                                            : std::size_t{PATH_MAX});
  for (;;) {
    const ssize_t length = ::readlink(link.c_str(), buffer.data(), buffer.size());
    if (length < 0) return std::unexpected(kiln_os::IoError::last_os_error());
    // A full buffer may mean a cut target: the link changed since lstat, or st_size lied.
    if (static_cast<std::size_t>(length) < buffer.size()) {
      return std::filesystem::path(std::string(buffer.data(), static_cast<std::size_t>(length)));
    }
    buffer.resize(buffer.size() * 2);
  }
}

}  // namespace

kiln_os::IoResult<std::filesystem::path> resolve_links(const std::filesystem::path& path) {
  std::filesystem::path current = path;
  for (int followed = 0;;) {
    struct stat info {};
    // A failed lstat also ends the walk, so a dangling link yields the missing path it names.
    if (::lstat(current.c_str(), &info) != 0 || !S_ISLNK(info.st_mode)) return current;
    auto target = read_link(current, info);
    if (!target) {
      return std::unexpected(kiln_os::IoError::with(
          target.error().code, "cannot save " + path.string() + ": " + target.error().message));
    }
    // A relative target counts from the link's own folder: "a/link" to "../b" becomes "a/../b". A
    // bare link name has no parent, so its target stands alone.
    current = target->is_relative() && current.has_parent_path() ? current.parent_path() / *target
                                                                 : std::move(*target);
    if (++followed == kMaxLinks) {
      return std::unexpected(kiln_os::IoError::with(
          std::make_error_code(std::errc::invalid_argument),
          "cannot save " + path.string() + ": too many levels of symbolic links"));
    }
  }
}

}  // namespace kiln_atomic::detail

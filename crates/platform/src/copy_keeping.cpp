#include "jvr_platform/copy_keeping.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <cerrno>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "kiln_os/regular_file.hpp"
#include "kiln_os/unique_fd.hpp"

namespace jvr_platform {
namespace {

int copy_all_bytes(int in, int out) {
  std::vector<char> buffer(1 << 20);
  for (;;) {
    const ssize_t got = ::read(in, buffer.data(), buffer.size());
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) return errno;
    if (got == 0) return 0;
    for (ssize_t done = 0; done < got;) {
      const ssize_t put = ::write(out, buffer.data() + done, static_cast<std::size_t>(got - done));
      if (put < 0 && errno == EINTR) continue;
      if (put < 0) return errno;
      done += put;
    }
  }
}

// The names of the file's extended attributes, NUL-separated as the system lists them.
std::vector<std::string> attribute_names(int fd) {
  std::vector<std::string> names;
  for (int attempt = 0; attempt < 4; ++attempt) {
    const ssize_t size = ::flistxattr(fd, nullptr, 0);
    if (size <= 0) return names;
    std::string list(static_cast<std::size_t>(size), '\0');
    const ssize_t got = ::flistxattr(fd, list.data(), list.size());
    if (got < 0 && errno == ERANGE) continue;  // one was added meanwhile
    if (got < 0) return names;
    list.resize(static_cast<std::size_t>(got));
    for (std::size_t at = 0; at < list.size();) {
      const std::size_t end = list.find('\0', at);
      const std::size_t stop = end == std::string::npos ? list.size() : end;
      if (stop > at) names.emplace_back(list, at, stop - at);
      at = stop + 1;
    }
    return names;
  }
  return names;
}

std::optional<std::string> attribute_value(int fd, const std::string& name) {
  for (int attempt = 0; attempt < 4; ++attempt) {
    const ssize_t size = ::fgetxattr(fd, name.c_str(), nullptr, 0);
    if (size < 0) return std::nullopt;
    std::string value(static_cast<std::size_t>(size), '\0');
    const ssize_t got = ::fgetxattr(fd, name.c_str(), value.data(), value.size());
    if (got < 0 && errno == ERANGE) continue;
    if (got < 0) return std::nullopt;
    value.resize(static_cast<std::size_t>(got));
    return value;
  }
  return std::nullopt;
}

// Security labels belong to the place a file lives in: the target's own policy labels the copy.
bool carried(std::string_view name) {
  return !name.starts_with("security.");
}

void copy_attributes(int in, int out, Unkept& unkept) {
  for (const std::string& name : attribute_names(in)) {
    if (!carried(name)) continue;
    const auto value = attribute_value(in, name);
    if (!value) continue;
    if (::fsetxattr(out, name.c_str(), value->data(), value->size(), 0) != 0)
      unkept.attributes.push_back(name);
  }
}

}  // namespace

IoResult<Unkept> copy_keeping(const std::filesystem::path& from, const std::filesystem::path& to) {
  auto opened = kiln_os::open_regular(from);
  if (!opened) return std::unexpected(std::move(opened.error()));
  const kiln_os::UniqueFd in = std::move(opened->fd);
  const struct stat info = opened->st;
  kiln_os::UniqueFd out(::open(to.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600));
  if (!out) return std::unexpected(IoError::last_os_error());

  Unkept unkept;
  int err = copy_all_bytes(in.get(), out.get());
  if (err == 0) {
    copy_attributes(in.get(), out.get(), unkept);
    // The mode last but one: a read-only original must not make its copy unwritable for the
    // attributes; the times last, as any change above stamps the copy anew.
    if (::fchmod(out.get(), info.st_mode & 07777) != 0) unkept.mode = true;
    const struct timespec times[2] = {info.st_atim, info.st_mtim};
    if (::futimens(out.get(), times) != 0) unkept.times = true;
    if (::fsync(out.get()) != 0) err = errno;
  }
  // A late write-back reports its error at the close.
  if (::close(out.release()) != 0 && err == 0) err = errno;
  if (err != 0) {
    (void)::unlink(to.c_str());
    return std::unexpected(IoError::from_errno(err));
  }
  return unkept;
}

}  // namespace jvr_platform

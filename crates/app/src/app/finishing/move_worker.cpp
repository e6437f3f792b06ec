#include "app/finishing/move_worker.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <string>
#include <system_error>
#include <vector>

#include "jvr_platform/io_error.hpp"
#include "jvr_platform/rename.hpp"

namespace skerrydownloadmanager::app {
namespace {

namespace fs = std::filesystem;

std::string text_of(const std::error_code& error) {
  if (error.category() == std::system_category() || error.category() == std::generic_category()) {
    return jvr_platform::os_error_text(error.value());
  }
  return error.message();
}

// Copies byte by byte so that a full disk says so (the system's copy calls report some
// failures as plain input/output errors), and flushes the copy before the original goes.
std::optional<std::string> copy_bytes(const fs::path& from, const fs::path& to) {
  const int in = ::open(from.c_str(), O_RDONLY | O_CLOEXEC);
  if (in < 0) return jvr_platform::os_error_text(errno);
  struct stat info {};
  if (::fstat(in, &info) != 0) {
    const int err = errno;
    ::close(in);
    return jvr_platform::os_error_text(err);
  }
  const int out = ::open(to.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, info.st_mode & 07777);
  if (out < 0) {
    const int err = errno;
    ::close(in);
    return jvr_platform::os_error_text(err);
  }
  std::vector<char> buffer(1 << 20);
  int err = 0;
  for (;;) {
    const ssize_t got = ::read(in, buffer.data(), buffer.size());
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) {
      err = errno;
      break;
    }
    if (got == 0) break;
    for (ssize_t done = 0; done < got && err == 0;) {
      const ssize_t put = ::write(out, buffer.data() + done, static_cast<std::size_t>(got - done));
      if (put < 0 && errno == EINTR) continue;
      if (put < 0)
        err = errno;
      else
        done += put;
    }
    if (err != 0) break;
  }
  if (err == 0 && ::fsync(out) != 0) err = errno;
  if (::close(out) != 0 && err == 0) err = errno;
  ::close(in);
  if (err != 0) return jvr_platform::os_error_text(err);
  return std::nullopt;
}

// A name beside the target that nothing holds, hidden from the user's listing.
std::optional<fs::path> free_temporary(const fs::path& to) {
  for (int n = 0; n < 100; ++n) {
    fs::path candidate = to.parent_path() / (".jvr-move-" + std::to_string(::getpid()) + "-" +
                                             std::to_string(n) + ".tmp");
    std::error_code error;
    if (!fs::exists(fs::symlink_status(candidate, error))) return candidate;
  }
  return std::nullopt;
}

std::optional<std::string> copy_across(const fs::path& from, const fs::path& to, bool replace) {
  if (!replace) {
    // Fail early, before copying what can be big; the final rename checks again.
    std::error_code error;
    if (fs::exists(fs::symlink_status(to, error))) return jvr_platform::os_error_text(EEXIST);
  }
  const auto temporary = free_temporary(to);
  if (!temporary) return jvr_platform::os_error_text(EEXIST);
  std::error_code error;
  std::optional<std::string> failed = copy_bytes(from, *temporary);
  if (!failed) {
    if (replace) {
      fs::rename(*temporary, to, error);
      if (error) failed = text_of(error);
    } else if (auto placed = jvr_platform::rename_no_replace(*temporary, to); !placed) {
      failed = placed.error().message;
    }
  }
  if (failed) {
    std::error_code ignored;
    fs::remove(*temporary, ignored);
  }
  return failed;
}

}  // namespace

std::optional<std::string> move_file(const fs::path& from, const fs::path& to, bool replace) {
  std::error_code error;
  if (replace) {
    fs::rename(from, to, error);
    if (!error) return std::nullopt;
    if (error != std::errc::cross_device_link) return text_of(error);
  } else {
    auto renamed = jvr_platform::rename_no_replace(from, to);
    if (renamed) return std::nullopt;
    if (!renamed.error().is(std::errc::cross_device_link)) return renamed.error().message;
  }

  if (auto failed = copy_across(from, to, replace)) return failed;
  // An original that is gone already leaves the copy as the only one, which then stays.
  fs::remove(from, error);
  if (error) {
    // Never two copies: the original stays where the row says it is.
    const std::string failed = text_of(error);
    std::error_code ignored;
    fs::remove(to, ignored);
    return failed;
  }
  return std::nullopt;
}

}  // namespace skerrydownloadmanager::app

/*
 * Names and creates the places the monitor uses: its socket, the crash folder and new files. The
 * socket goes into the runtime folder, or else into a folder of the user's own under the temporary
 * one, which is checked before use. create_new() adds a number when a name is taken.
 */
#include "jvr_crash/monitor/paths.hpp"

#include "kiln_os/io_error.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>

#include <cerrno>
#include <ctime>

namespace jvr_crash::monitor {

std::expected<std::filesystem::path, std::string> socket_path_in(
    const std::filesystem::path& runtime, const std::filesystem::path& temporary,
    std::uint32_t pid) {
  const std::string name = "jvr-crash-" + std::to_string(pid) + ".sock";
  // A relative runtime path is treated like a missing one. For process 42 the name is
  // jvr-crash-42.sock.
  if (!runtime.empty() && runtime.is_absolute()) return runtime / name;
  const uid_t uid = ::getuid();
  const std::filesystem::path folder = temporary / ("jvr-" + std::to_string(uid));
  // A folder that exists already is no error yet; the checks below decide whether it can be used.
  if (::mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST)
    return std::unexpected(folder.string() + ": " + kiln_os::os_error_text(errno));
  struct stat st {};
  // lstat() does not follow a symbolic link, so a link to a folder fails the directory check
  // below.
  if (::lstat(folder.c_str(), &st) != 0)
    return std::unexpected(folder.string() + ": " + kiln_os::os_error_text(errno));
  if (!S_ISDIR(st.st_mode) || st.st_uid != uid)
    return std::unexpected(folder.string() + " is not a folder of this user's");
  // Ours but open to others (made by an older umask or by hand): closed before use.
  if ((st.st_mode & 077) != 0 && ::chmod(folder.c_str(), 0700) != 0)
    return std::unexpected(folder.string() + ": " + kiln_os::os_error_text(errno));
  return folder / name;
}

std::expected<std::filesystem::path, std::string> socket_path(std::uint32_t pid) {
  const char* runtime = std::getenv("XDG_RUNTIME_DIR");
  return socket_path_in(runtime ? std::filesystem::path(runtime) : std::filesystem::path(),
                        P_tmpdir, pid);
}

std::filesystem::path crashes_dir(const std::filesystem::path& data) {
  return data / "crashes";
}

std::string stem(protocol::Kind kind, std::chrono::system_clock::time_point at) {
  // Local time to the second: two files of one kind within a second share a stem, and create_new()
  // tells them apart.
  const std::time_t t = std::chrono::system_clock::to_time_t(at);
  std::tm local{};
  ::localtime_r(&t, &local);
  char text[32] = {};
  std::strftime(text, sizeof text, "%Y-%m-%d_%H-%M-%S", &local);
  return std::string(text) + "-" + std::string(protocol::word(kind));
}

std::expected<NewFile, std::string> create_new(const std::filesystem::path& folder,
                                               std::string_view stem, std::string_view extension) {
  // Far more than one second can hold; past it something else is wrong with the folder.
  constexpr int kTries = 1000;
  for (int n = 1; n <= kTries; ++n) {
    std::string name(stem);
    // The first try has no number; after a clash the stem is followed by -2, then -3.
    if (n > 1) name += "-" + std::to_string(n);
    name += extension;
    std::filesystem::path path = folder / name;
    // O_EXCL makes the check and the creation one step, so an existing file is never opened or
    // overwritten.
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd >= 0) return NewFile{kiln_os::UniqueFd(fd), std::move(path)};
    // Only a taken name is worth another try; other errors would come back with the next number
    // too.
    if (errno != EEXIST) return std::unexpected(kiln_os::os_error_text(errno));
  }
  return std::unexpected(kiln_os::os_error_text(EEXIST));
}

}  // namespace jvr_crash::monitor

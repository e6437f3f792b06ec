#include "jvr_crash/monitor/paths.hpp"

#include "kiln_os/io_error.hpp"

#include <fcntl.h>

#include <cerrno>
#include <ctime>

namespace jvr_crash::monitor {

std::filesystem::path crashes_dir(const std::filesystem::path& data) {
  return data / "crashes";
}

std::string stem(protocol::Kind kind, std::chrono::system_clock::time_point at) {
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
    if (n > 1) name += "-" + std::to_string(n);
    name += extension;
    std::filesystem::path path = folder / name;
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd >= 0) return NewFile{kiln_os::UniqueFd(fd), std::move(path)};
    if (errno != EEXIST) return std::unexpected(kiln_os::os_error_text(errno));
  }
  return std::unexpected(kiln_os::os_error_text(EEXIST));
}

}  // namespace jvr_crash::monitor

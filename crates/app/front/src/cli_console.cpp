#include "skerrydownloadmanager/win32/cli_console.hpp"

#include <poll.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <thread>

#include "jvr_platform/unique_fd.hpp"

namespace skerrydownloadmanager::win32 {

void cli_console(std::optional<std::uint32_t> launcher) {
  if (!launcher) return;
  // A process descriptor becomes readable when the process ends, whoever its parent is.
  const long fd = ::syscall(SYS_pidfd_open, static_cast<pid_t>(*launcher), 0);
  if (fd < 0) return;
  jvr_platform::UniqueFd process(static_cast<int>(fd));
  std::thread([process = std::move(process)]() {
    pollfd wait{process.get(), POLLIN, 0};
    while (::poll(&wait, 1, -1) < 0 && errno == EINTR) {
    }
    std::_Exit(1);
  }).detach();
}

}  // namespace skerrydownloadmanager::win32

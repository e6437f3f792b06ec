#include "skerrydownloadmanager/win32/cli_console.hpp"

#include <poll.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <thread>

#include "jvr_platform/unique_fd.hpp"

namespace skerrydownloadmanager::win32 {
namespace {

constexpr auto kPutAwayFor = std::chrono::seconds(20);

}  // namespace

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
    // A command that puts its work away on a closed terminal does so now, as if the
    // terminal had closed; it is given a while, then ends all the same.
    struct sigaction hangup {};
    if (::sigaction(SIGHUP, nullptr, &hangup) == 0 && hangup.sa_handler != SIG_DFL &&
        hangup.sa_handler != SIG_IGN) {
      ::kill(::getpid(), SIGHUP);
      std::this_thread::sleep_for(kPutAwayFor);
    }
    std::_Exit(1);
  }).detach();
}

}  // namespace skerrydownloadmanager::win32

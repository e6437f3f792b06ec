#include "skerrydownloadmanager/win32/cli_console.hpp"

#include <poll.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <thread>

#include "jvr_crash/logs/fault.hpp"
#include "jvr_platform/unique_fd.hpp"
#include "kiln_tasks/thread.hpp"

namespace skerrydownloadmanager::win32 {
namespace {

constexpr auto kPutAwayFor = std::chrono::seconds(20);

}  // namespace

std::shared_ptr<const std::atomic<bool>> cli_console(std::optional<std::uint32_t> launcher) {
  auto gone = std::make_shared<std::atomic<bool>>(false);
  if (!launcher) return gone;
  // A process descriptor becomes readable when the process ends, whoever its parent is.
  const long fd = ::syscall(SYS_pidfd_open, static_cast<pid_t>(*launcher), 0);
  if (fd < 0) return gone;
  jvr_platform::UniqueFd process(static_cast<int>(fd));
  auto watching = [process = std::move(process), gone]() {
    pollfd wait{process.get(), POLLIN, 0};
    while (::poll(&wait, 1, -1) < 0 && errno == EINTR) {
    }
    gone->store(true);
    // A command that puts its work away on a closed terminal does so now, as if the
    // terminal had closed; it is given a while, then ends all the same.
    struct sigaction hangup {};
    if (::sigaction(SIGHUP, nullptr, &hangup) == 0 && hangup.sa_handler != SIG_DFL &&
        hangup.sa_handler != SIG_IGN) {
      ::kill(::getpid(), SIGHUP);
      std::this_thread::sleep_for(kPutAwayFor);
    }
    std::_Exit(1);
  };
  // Without the watch a closed terminal goes unnoticed, as before a launcher was known.
  kiln_tasks::start_detached("cli console", jvr_crash::logs::log_fault, std::move(watching));
  return gone;
}

}  // namespace skerrydownloadmanager::win32

#include <poll.h>
#include <unistd.h>

#include <cerrno>

#include "jvr_tools/proc.hpp"

namespace jvr_tools::proc {
namespace {

// Reads what is there; false at the end of output or a read error.
bool read_some(int fd, std::string& out, int wait_ms) {
  pollfd waiting{fd, POLLIN, 0};
  const int ready = ::poll(&waiting, 1, wait_ms);
  if (ready < 0) return errno == EINTR;
  if (ready == 0) return true;
  char buffer[16384];
  const ssize_t got = ::read(fd, buffer, sizeof buffer);
  if (got < 0) return errno == EINTR || errno == EAGAIN;
  if (got == 0) return false;
  out.append(buffer, static_cast<std::size_t>(got));
  return true;
}

ProcError too_long_output(std::string_view tool, std::uint64_t longest) {
  return ProcError(ProcError::Stopped{std::string(tool), ProcError::Stopped::Why::Output,
                                      (longest + (1 << 20) - 1) >> 20});
}

}  // namespace

Result<Output> output_warned(Command command, std::string_view tool,
                             std::chrono::milliseconds limit, std::uint64_t longest) {
  if (!command.bounds.cpu_seconds) command.bounds.cpu_seconds = kLookUpCpuSeconds;
  auto spawned = spawn(std::move(command), tool);
  if (!spawned) return std::unexpected(spawned.error());
  const jvr_platform::UniqueFd out = spawned->child().take_stdout();
  const auto deadline = std::chrono::steady_clock::now() + limit;
  std::string bytes;
  bool open = static_cast<bool>(out);
  while (true) {
    const auto ended = spawned->child().try_wait();
    if (!ended)
      return std::unexpected(ProcError(ProcError::Start{std::string(tool), ended.error()}));
    if (*ended) {
      // The run is over: what it left running goes with it, so the pipes reach their end.
      spawned->kill();
      const auto drained_by = std::chrono::steady_clock::now() + std::chrono::seconds(2);
      while (open && std::chrono::steady_clock::now() < drained_by && bytes.size() <= longest)
        open = read_some(out.get(), bytes, 50);
      if (bytes.size() > longest) {
        return std::unexpected(too_long_output(tool, longest));
      }
      if (**ended != 0) return std::unexpected(spawned->failure());
      spawned->settle();
      return Output{std::move(bytes), spawned->warnings()};
    }
    if (std::chrono::steady_clock::now() >= deadline) {
      spawned->kill();
      return std::unexpected(ProcError(ProcError::Timeout{std::string(tool)}));
    }
    if (open) {
      open = read_some(out.get(), bytes, 50);
      // Refused before it is read: holding it would take this program's memory instead.
      if (bytes.size() > longest) {
        spawned->kill();
        return std::unexpected(too_long_output(tool, longest));
      }
    } else {
      ::usleep(50'000);
    }
  }
}

Result<std::string> output(Command command, std::string_view tool, std::chrono::seconds limit) {
  auto ran = output_warned(std::move(command), tool, limit);
  if (!ran) return std::unexpected(ran.error());
  return std::move(ran->out);
}

}  // namespace jvr_tools::proc

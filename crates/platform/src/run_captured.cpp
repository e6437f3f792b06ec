/*
 * Runs a program under a time limit and keeps what it writes to standard output and standard
 * error. The child is spawned with a pipe on each stream, a poll loop reads both until they end or
 * time runs out, and then the child is waited for. One deadline covers reading and waiting
 * together. A child that overruns it is killed and reaped, and the output gathered so far is still
 * returned.
 */
#include "jvr_platform/run_captured.hpp"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "jvr_platform/unique_fd.hpp"

extern char** environ;

namespace jvr_platform {
namespace {

// Reads what is there; false at the end of the stream.
bool drain(int fd, std::string& into, std::size_t max_bytes) {
  char buffer[4096];
  const ssize_t got = ::read(fd, buffer, sizeof buffer);
  // An interrupted read leaves the stream open for the next poll; other errors end it like a
  // normal end of stream.
  if (got < 0) return errno == EINTR || errno == EAGAIN;
  if (got == 0) return false;
  // Bytes past the bound are still read and then dropped, so the child does not block on a full
  // pipe. With max_bytes 5000 and 4096 bytes held, room is 904: the next full buffer adds 904
  // bytes and later ones add none.
  const std::size_t room = max_bytes > into.size() ? max_bytes - into.size() : 0;
  into.append(buffer, std::min(room, static_cast<std::size_t>(got)));
  return true;
}

}  // namespace

std::expected<Captured, std::string> run_captured(const std::filesystem::path& program,
                                                  const std::vector<std::string>& args,
                                                  std::chrono::milliseconds limit,
                                                  std::size_t max_bytes) {
  int out_fds[2];
  int err_fds[2];
  if (::pipe2(out_fds, O_CLOEXEC) != 0) return std::unexpected(std::strerror(errno));
  UniqueFd out_read(out_fds[0]);
  UniqueFd out_write(out_fds[1]);
  if (::pipe2(err_fds, O_CLOEXEC) != 0) return std::unexpected(std::strerror(errno));
  UniqueFd err_read(err_fds[0]);
  UniqueFd err_write(err_fds[1]);

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_adddup2(&actions, out_write.get(), 1);
  posix_spawn_file_actions_adddup2(&actions, err_write.get(), 2);
  std::vector<std::string> argv_text{program.string()};
  argv_text.insert(argv_text.end(), args.begin(), args.end());
  std::vector<char*> argv;
  // The pointers lead into argv_text, so that vector must be complete before this loop and
  // unchanged until the spawn.
  for (std::string& arg : argv_text)
    argv.push_back(arg.data());
  argv.push_back(nullptr);
  pid_t pid = -1;
  const int started = ::posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  // The parent must drop its own write ends, or the pipes would never report their end while it
  // still held a writer.
  out_write.reset();
  err_write.reset();
  if (started != 0) return std::unexpected(std::strerror(started));

  Captured result;
  bool out_open = true;
  bool err_open = true;
  const auto deadline = std::chrono::steady_clock::now() + limit;
  while (out_open || err_open) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0) {
      result.timed_out = true;
      break;
    }
    // poll skips an entry with a negative descriptor, so a stream that has ended no longer wakes
    // the loop.
    pollfd fds[2] = {{out_open ? out_read.get() : -1, POLLIN, 0},
                     {err_open ? err_read.get() : -1, POLLIN, 0}};
    const int ready = ::poll(fds, 2, static_cast<int>(left.count()));
    if (ready < 0 && errno != EINTR) break;
    if (ready <= 0) continue;
    if (out_open && (fds[0].revents & (POLLIN | POLLHUP | POLLERR)))
      out_open = drain(out_read.get(), result.out, max_bytes);
    if (err_open && (fds[1].revents & (POLLIN | POLLHUP | POLLERR)))
      err_open = drain(err_read.get(), result.err, max_bytes);
  }
  // Streams closed early (a program that shut them and goes on) still count against the limit.
  int status = 0;
  while (!result.timed_out) {
    const pid_t done = ::waitpid(pid, &status, WNOHANG);
    if (done == pid) break;
    if (done < 0 && errno != EINTR) break;
    if (std::chrono::steady_clock::now() >= deadline) {
      result.timed_out = true;
      break;
    }
    ::usleep(20'000);
  }
  if (result.timed_out) {
    ::kill(pid, SIGKILL);
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    return result;
  }
  // After a normal end just one of the two applies: an exit code, or the signal that ended the
  // child.
  if (WIFEXITED(status)) result.exit_code = WEXITSTATUS(status);
  if (WIFSIGNALED(status)) result.signal = WTERMSIG(status);
  return result;
}

std::string signal_text(int signal) {
  // Signal 9 gives "killed by signal 9 (SIGKILL)"; a number without a name gives a null
  // abbreviation and reads "unknown".
  const char* abbrev = ::sigabbrev_np(signal);
  return "killed by signal " + std::to_string(signal) + " (" +
         (abbrev ? "SIG" + std::string(abbrev) : std::string("unknown")) + ")";
}

}  // namespace jvr_platform

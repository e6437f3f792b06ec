/*
 * Runs a call in a forked child and brings its string back over a pipe, so that a crash, a hang or
 * runaway memory ends the child and not the test. The child writes the text and exits; the parent
 * reads until the pipe ends or the limit passes, then reaps the child. The text counts only with
 * exit code 0.
 */
#include "jvr_test/answer_in_child.hpp"
#include "jvr_test/sanitized.hpp"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <fstream>

namespace jvr_test {
namespace {

// How far the child's address space may grow past what the test already holds: a call that
// floods the memory fails there instead of pressing the machine.
constexpr rlim_t kRoomBytes = rlim_t{4} << 30;

void cap_address_space() {
  if (kSanitized) return;
  std::ifstream statm("/proc/self/statm");
  unsigned long long pages = 0;
  if (!(statm >> pages)) return;
  // The first statm field is the total virtual size in pages: 50000 pages of 4096 bytes give
  // 204800000, and the cap lies 4 GiB above that.
  const rlim_t now = static_cast<rlim_t>(pages) * static_cast<rlim_t>(::sysconf(_SC_PAGESIZE));
  const rlimit cap{now + kRoomBytes, now + kRoomBytes};
  ::setrlimit(RLIMIT_AS, &cap);
}

// Leaves through _exit, so the forked copy runs no atexit handlers and flushes no inherited stdio
// buffers.
[[noreturn]] void answer(int fd, const std::function<std::string()>& call) {
  int code = 0;
  try {
    cap_address_space();
    const std::string text = call();
    for (std::size_t at = 0; at < text.size();) {
      const ssize_t n = ::write(fd, text.data() + at, text.size() - at);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) {
        code = 2;
        break;
      }
      at += static_cast<std::size_t>(n);
    }
  } catch (...) {
    code = 1;
  }
  ::_exit(code);
}

}  // namespace

std::optional<std::string> answer_in_child(const std::function<std::string()>& call,
                                           std::chrono::seconds limit) {
  int fds[2];
  if (::pipe2(fds, O_CLOEXEC) != 0) return std::nullopt;
  const pid_t pid = ::fork();
  if (pid < 0) {
    ::close(fds[0]);
    ::close(fds[1]);
    return std::nullopt;
  }
  if (pid == 0) {
    ::close(fds[0]);
    answer(fds[1], call);
  }
  ::close(fds[1]);
  std::string text;
  bool ended = false;
  const auto deadline = std::chrono::steady_clock::now() + limit;
  while (!ended) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0) break;
    pollfd p{fds[0], POLLIN, 0};
    const int ready = ::poll(&p, 1, static_cast<int>(left.count()));
    if (ready < 0 && errno == EINTR) continue;
    if (ready <= 0) break;
    char chunk[4096];
    const ssize_t n = ::read(fds[0], chunk, sizeof chunk);
    if (n < 0 && errno == EINTR) continue;
    // The parent closed its own write end above; otherwise read would never return 0 here.
    if (n <= 0) {
      ended = true;
    } else {
      text.append(chunk, static_cast<std::size_t>(n));
    }
  }
  ::close(fds[0]);
  // After a timeout the child may still be running, and waitpid would block on it.
  if (!ended) ::kill(pid, SIGKILL);
  int status = 0;
  while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  if (!ended || !WIFEXITED(status) || WEXITSTATUS(status) != 0) return std::nullopt;
  return text;
}

}  // namespace jvr_test

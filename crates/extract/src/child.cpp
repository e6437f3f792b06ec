#include "child.hpp"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>

#include "kiln_os/unique_fd.hpp"

extern char** environ;

namespace jvr_extract::child {
namespace {

namespace fs = std::filesystem;

constexpr int kPollMs = 100;

struct SpawnActions {
  posix_spawn_file_actions_t actions;
  SpawnActions() { posix_spawn_file_actions_init(&actions); }
  ~SpawnActions() { posix_spawn_file_actions_destroy(&actions); }
  SpawnActions(const SpawnActions&) = delete;
  SpawnActions& operator=(const SpawnActions&) = delete;
};

struct SpawnAttr {
  posix_spawnattr_t attr;
  SpawnAttr() { posix_spawnattr_init(&attr); }
  ~SpawnAttr() { posix_spawnattr_destroy(&attr); }
  SpawnAttr(const SpawnAttr&) = delete;
  SpawnAttr& operator=(const SpawnAttr&) = delete;
};

// The child's process group: killed whole at the end, so nothing it started outlives the run.
class Group {
 public:
  explicit Group(pid_t pid) : pid_(pid) {}
  Group(const Group&) = delete;
  Group& operator=(const Group&) = delete;
  ~Group() {
    ::kill(-pid_, SIGKILL);
    if (!reaped_) reap();
  }
  // The exit status when the leader has ended, without waiting.
  kiln_os::IoResult<std::optional<int>> ended() {
    int status = 0;
    for (;;) {
      const pid_t got = ::waitpid(pid_, &status, WNOHANG);
      if (got == pid_) {
        reaped_ = true;
        return status;
      }
      if (got == 0) return std::nullopt;
      if (errno != EINTR) return std::unexpected(kiln_os::IoError::last_os_error());
    }
  }
  void kill() {
    ::kill(-pid_, SIGKILL);
    reap();
  }

 private:
  void reap() {
    int status = 0;
    while (::waitpid(pid_, &status, 0) < 0 && errno == EINTR) {
    }
    reaped_ = true;
  }
  pid_t pid_;
  bool reaped_ = false;
};

void read_available(int fd, std::string& into) {
  char buffer[4096];
  for (;;) {
    const ssize_t n = ::read(fd, buffer, sizeof buffer);
    if (n > 0) {
      into.append(buffer, static_cast<std::size_t>(n));
    } else if (n < 0 && errno == EINTR) {
      continue;
    } else {
      return;
    }
  }
}

struct Pipe {
  kiln_os::UniqueFd read_end;
  kiln_os::UniqueFd write_end;
};

kiln_os::IoResult<Pipe> make_pipe() {
  int fds[2];
  if (::pipe2(fds, O_CLOEXEC) != 0) return std::unexpected(kiln_os::IoError::last_os_error());
  return Pipe{kiln_os::UniqueFd(fds[0]), kiln_os::UniqueFd(fds[1])};
}

// A socket pair in place of a pipe: writing to a child that has gone raises no signal.
kiln_os::IoResult<Pipe> make_input() {
  int fds[2];
  if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, fds) != 0) {
    return std::unexpected(kiln_os::IoError::last_os_error());
  }
  ::shutdown(fds[0], SHUT_WR);
  ::shutdown(fds[1], SHUT_RD);
  return Pipe{kiln_os::UniqueFd(fds[0]), kiln_os::UniqueFd(fds[1])};
}

// Hands a secret over on the child's input, where no other user can read it.
void write_line(kiln_os::UniqueFd input, const std::string& text) {
  const std::string line = text + "\n";
  std::size_t done = 0;
  while (done < line.size()) {
    const ssize_t n = ::send(input.get(), line.data() + done, line.size() - done, MSG_NOSIGNAL);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return;
    done += static_cast<std::size_t>(n);
  }
}

}  // namespace

fs::path absolute_or_same(const fs::path& path) {
  std::error_code ec;
  fs::path absolute = fs::absolute(path, ec);
  return ec ? path : absolute;
}

Result<Ended> run(const std::vector<std::string>& args, const Options& options) {
  auto errors = make_pipe();
  if (!errors) return io_failure(std::move(errors.error()));
  std::optional<Pipe> input;
  if (options.input) {
    auto made = make_input();
    if (!made) return io_failure(std::move(made.error()));
    input = std::move(*made);
  }
  SpawnActions spawn;
  if (input) {
    posix_spawn_file_actions_adddup2(&spawn.actions, input->read_end.get(), 0);
  } else {
    posix_spawn_file_actions_addopen(&spawn.actions, 0, "/dev/null", O_RDONLY, 0);
  }
  posix_spawn_file_actions_addopen(&spawn.actions, 1, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_adddup2(&spawn.actions, errors->write_end.get(), 2);
  posix_spawn_file_actions_addchdir_np(&spawn.actions, options.folder.c_str());
  SpawnAttr attr;
  posix_spawnattr_setflags(&attr.attr, POSIX_SPAWN_SETPGROUP);
  posix_spawnattr_setpgroup(&attr.attr, 0);
  std::vector<char*> argv;
  for (const std::string& arg : args)
    argv.push_back(const_cast<char*>(arg.c_str()));
  argv.push_back(nullptr);
  std::vector<char*> envp;
  if (options.env) {
    for (const std::string& entry : *options.env)
      envp.push_back(const_cast<char*>(entry.c_str()));
    envp.push_back(nullptr);
  }
  pid_t pid = 0;
  const int started = posix_spawn(&pid, argv[0], &spawn.actions, &attr.attr, argv.data(),
                                  options.env ? envp.data() : environ);
  if (started != 0) return io_failure(kiln_os::IoError::from_errno(started));
  Group group(pid);
  errors->write_end.reset();
  if (input) {
    input->read_end.reset();
    write_line(std::move(input->write_end), *options.input);
  }
  ::fcntl(errors->read_end.get(), F_SETFL, O_NONBLOCK);

  Ended ended_run;
  for (;;) {
    pollfd watch{errors->read_end.get(), POLLIN, 0};
    if (::poll(&watch, 1, kPollMs) > 0) read_available(errors->read_end.get(), ended_run.errors);
    auto ended = group.ended();
    if (!ended) return io_failure(std::move(ended.error()));
    if (*ended) {
      ended_run.status = **ended;
      break;
    }
    if (auto failed = options.look ? options.look() : std::nullopt) {
      group.kill();
      return std::unexpected(std::move(*failed));
    }
  }
  read_available(errors->read_end.get(), ended_run.errors);
  return ended_run;
}

}  // namespace jvr_extract::child

#include "child.hpp"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <utility>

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

// Puts fd at target in a child about to run a program, kept open across it. Only calls that
// are safe between fork and exec.
bool move_fd(int fd, int target) {
  if (fd == target) return ::fcntl(fd, F_SETFD, 0) == 0;
  return ::dup2(fd, target) == target;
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

namespace {

// What the child's three standard streams are given.
struct Streams {
  int input = -1;   // none: the null device
  int output = -1;  // none: the null device
  int errors = -1;
};

// Starts the program in a process group of its own, bound to the calling thread's life: it is
// killed when that thread ends, and it never starts when the thread has already gone.
kiln_os::IoResult<pid_t> start_bound(char* const* argv, char* const* envp, const Streams& streams,
                                     const fs::path& folder) {
  auto told = make_pipe();
  if (!told) return std::unexpected(std::move(told.error()));
  const pid_t parent = ::getpid();
  const pid_t pid = ::fork();
  if (pid < 0) return std::unexpected(kiln_os::IoError::last_os_error());
  if (pid == 0) {
    ::setpgid(0, 0);
    ::prctl(PR_SET_PDEATHSIG, SIGKILL);
    // The parent ended before the line above: nobody would be told of this run.
    if (::getppid() != parent) ::_exit(127);
    const int null_in = streams.input < 0 ? ::open("/dev/null", O_RDONLY) : streams.input;
    const int null_out = streams.output < 0 ? ::open("/dev/null", O_WRONLY) : streams.output;
    if (move_fd(null_in, 0) && move_fd(null_out, 1) && move_fd(streams.errors, 2) &&
        ::chdir(folder.c_str()) == 0) {
      ::execve(argv[0], argv, envp);
    }
    const int failed = errno;
    (void)!::write(told->write_end.get(), &failed, sizeof failed);
    ::_exit(127);
  }
  ::setpgid(pid, pid);
  told->write_end.reset();
  int failed = 0;
  ssize_t n = 0;
  while ((n = ::read(told->read_end.get(), &failed, sizeof failed)) < 0 && errno == EINTR) {
  }
  if (n == static_cast<ssize_t>(sizeof failed)) {
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    return std::unexpected(kiln_os::IoError::from_errno(failed));
  }
  return pid;
}

// Waits outside this process for the run to be over: told so, it ends; when this process ends
// first, it kills the run's group and removes the folder the run wrote into.
constexpr const char* kWatch =
    "read -r over\n"
    "[ -n \"$over\" ] && exit 0\n"
    "kill -KILL -$1 2>/dev/null\n"
    "i=0\n"
    "while [ $i -lt 100 ] && { kill -0 -$1 2>/dev/null || [ -e \"$2\" ]; }; do\n"
    "  rm -rf -- \"$2\"\n"
    "  sleep 0.02\n"
    "  i=$((i+1))\n"
    "done\n";

class Watcher {
 public:
  static kiln_os::IoResult<Watcher> start(pid_t group, const fs::path& folder) {
    auto life = make_input();
    if (!life) return std::unexpected(std::move(life.error()));
    SpawnActions spawn;
    posix_spawn_file_actions_adddup2(&spawn.actions, life->read_end.get(), 0);
    posix_spawn_file_actions_addopen(&spawn.actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&spawn.actions, 2, "/dev/null", O_WRONLY, 0);
    SpawnAttr attr;
    // Out of this process's group, so that a signal to the group leaves it to do its work.
    posix_spawnattr_setflags(&attr.attr, POSIX_SPAWN_SETPGROUP);
    posix_spawnattr_setpgroup(&attr.attr, 0);
    std::string shell = "/bin/sh";
    std::string dash_c = "-c";
    std::string script = kWatch;
    std::string name = "jvr-extract-watch";
    std::string id = std::to_string(group);
    std::string path = folder.string();
    char* argv[] = {shell.data(), dash_c.data(), script.data(), name.data(),
                    id.data(),    path.data(),   nullptr};
    pid_t pid = 0;
    const int started = posix_spawn(&pid, argv[0], &spawn.actions, &attr.attr, argv, environ);
    if (started != 0) return std::unexpected(kiln_os::IoError::from_errno(started));
    return Watcher(pid, std::move(life->write_end));
  }
  Watcher(Watcher&& other) noexcept
      : pid_(std::exchange(other.pid_, 0)), life_(std::move(other.life_)) {}
  Watcher& operator=(Watcher&&) = delete;
  ~Watcher() { over(); }

  // The run is over here: the watcher leaves everything as it is and ends.
  void over() {
    if (pid_ == 0) return;
    write_line(std::move(life_), "over");
    int status = 0;
    while (::waitpid(pid_, &status, 0) < 0 && errno == EINTR) {
    }
    pid_ = 0;
  }

 private:
  Watcher(pid_t pid, kiln_os::UniqueFd life) : pid_(pid), life_(std::move(life)) {}
  pid_t pid_;
  kiln_os::UniqueFd life_;
};

}  // namespace

Result<Ended> run(const std::vector<std::string>& args, const Options& options) {
  auto errors = make_pipe();
  if (!errors) return io_failure(std::move(errors.error()));
  std::optional<Pipe> output;
  if (options.keep_output) {
    auto made = make_pipe();
    if (!made) return io_failure(std::move(made.error()));
    output = std::move(*made);
  }
  std::optional<Pipe> input;
  if (options.input) {
    auto made = make_input();
    if (!made) return io_failure(std::move(made.error()));
    input = std::move(*made);
  }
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
  const Streams streams{.input = input ? input->read_end.get() : -1,
                        .output = output ? output->write_end.get() : -1,
                        .errors = errors->write_end.get()};
  auto started =
      start_bound(argv.data(), options.env ? envp.data() : environ, streams, options.folder);
  if (!started) return io_failure(std::move(started.error()));
  Group group(*started);
  std::optional<Watcher> watcher;
  if (options.leftover) {
    auto watching = Watcher::start(*started, *options.leftover);
    if (!watching) {
      group.kill();
      return io_failure(std::move(watching.error()));
    }
    watcher.emplace(std::move(*watching));
  }
  errors->write_end.reset();
  if (output) {
    output->write_end.reset();
    ::fcntl(output->read_end.get(), F_SETFL, O_NONBLOCK);
  }
  if (input) {
    input->read_end.reset();
    write_line(std::move(input->write_end), *options.input);
  }
  ::fcntl(errors->read_end.get(), F_SETFL, O_NONBLOCK);

  Ended ended_run;
  const auto drain = [&] {
    read_available(errors->read_end.get(), ended_run.errors);
    if (output) read_available(output->read_end.get(), ended_run.output);
  };
  for (;;) {
    std::array<pollfd, 2> watch{pollfd{errors->read_end.get(), POLLIN, 0},
                                pollfd{output ? output->read_end.get() : -1, POLLIN, 0}};
    if (::poll(watch.data(), output ? 2 : 1, kPollMs) > 0) drain();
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
  drain();
  return ended_run;
}

}  // namespace jvr_extract::child

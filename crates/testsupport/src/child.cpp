/*
 * Runs a program with its standard input and output on pipes, so a test can talk to it, signal it
 * and collect its exit status. Output passes through fill into buffered_, which read_line and
 * read_all then take from. The exit status is collected once and kept in status_; from then on no
 * signal is sent, because the process id may belong to another process. Standard error is not
 * redirected. Two free functions find helper programs and produce the id of a process that has
 * ended.
 */
#include "jvr_test/child.hpp"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <stdexcept>
#include <system_error>
#include <thread>
#include <utility>

extern char** environ;

namespace jvr_test {

Child::Child(const std::filesystem::path& program, const std::vector<std::string>& args)
    : Child(program, args, Options{}) {}

Child::Child(const std::filesystem::path& program, const std::vector<std::string>& args,
             const Options& options) {
  int out[2];
  int in[2];
  // Close-on-exec keeps the pipe ends out of the new program; holding a copy of its own input's
  // write end, it would never see end of file. The copies made by dup2 do not carry the flag, so
  // they survive.
  if (::pipe2(out, O_CLOEXEC) != 0 || ::pipe2(in, O_CLOEXEC) != 0) {
    throw std::runtime_error("pipe failed");
  }
  // Everything the child needs is built before fork: only async-signal-safe calls after it.
  std::vector<std::string> argv_text{program.string()};
  argv_text.insert(argv_text.end(), args.begin(), args.end());
  std::vector<char*> argv;
  // These pointers refer to the strings in argv_text, which must not change or go away before
  // execve.
  for (auto& a : argv_text)
    argv.push_back(a.data());
  argv.push_back(nullptr);

  std::map<std::string, std::string> env;
  for (char** e = environ; *e; ++e) {
    std::string entry(*e);
    auto eq = entry.find('=');
    if (eq != std::string::npos) env[entry.substr(0, eq)] = entry.substr(eq + 1);
  }
  // Removals come before additions, so a name found in both options ends up set.
  for (const auto& name : options.unset_env)
    env.erase(name);
  for (const auto& [k, v] : options.env)
    env[k] = v;
  std::vector<std::string> env_text;
  for (const auto& [k, v] : env)
    env_text.push_back(k + "=" + v);
  std::vector<char*> envp;
  for (auto& e : env_text)
    envp.push_back(e.data());
  envp.push_back(nullptr);
  std::string cwd = options.cwd ? options.cwd->string() : std::string();
  // Taken before fork for the child to compare: if the parent died before prctl took effect, no
  // death signal would follow, and the changed parent id is how the child notices.
  const pid_t parent = ::getpid();

  pid_ = ::fork();
  if (pid_ < 0) throw std::runtime_error("fork failed");
  // Setup failures show up as exit codes: 125 for the tie to the parent, 126 for the working
  // directory, 127 for execve, which searches no PATH.
  if (pid_ == 0) {
    if (options.dies_with_test &&
        (::prctl(PR_SET_PDEATHSIG, SIGKILL) != 0 || ::getppid() != parent))
      ::_exit(125);
    ::dup2(out[1], STDOUT_FILENO);
    ::dup2(in[0], STDIN_FILENO);
    if (!cwd.empty() && ::chdir(cwd.c_str()) != 0) ::_exit(126);
    ::execve(argv[0], argv.data(), envp.data());
    ::_exit(127);
  }
  ::close(out[1]);
  ::close(in[0]);
  // The child's ends were just closed here. With out[1] still open in this process, reading the
  // output would never reach end of file.
  out_ = out[0];
  in_ = in[1];
}

Child::~Child() {
  // No stored status means the process may still run, or be waiting to be reaped, so it is killed
  // and given up to ten seconds.
  if (!status_) {
    kill(SIGKILL);
    wait(std::chrono::seconds(10));
  }
  if (out_ >= 0) ::close(out_);
  if (in_ >= 0) ::close(in_);
}

// Does at most one read and returns true only if bytes were added. False stands for both timeout
// and end of output; eof_ tells them apart.
bool Child::fill(std::chrono::steady_clock::time_point deadline) {
  if (eof_) return false;
  // The cast cuts toward zero: with a timeout of 0 the rest is a few microseconds below zero,
  // becomes 0 ms, and still allows one poll for bytes already there.
  auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
      deadline - std::chrono::steady_clock::now());
  if (left.count() < 0) return false;
  pollfd p{out_, POLLIN, 0};
  int ready = ::poll(&p, 1, static_cast<int>(left.count()));
  if (ready <= 0) return false;
  char buffer[4096];
  ssize_t got = ::read(out_, buffer, sizeof buffer);
  if (got <= 0) {
    eof_ = true;
    return false;
  }
  buffered_.append(buffer, static_cast<std::size_t>(got));
  return true;
}

// On a timeout or end of output, an unfinished line stays in buffered_ for the next read.
std::optional<std::string> Child::read_line(std::chrono::milliseconds timeout) {
  auto deadline = std::chrono::steady_clock::now() + timeout;
  for (;;) {
    if (auto nl = buffered_.find('\n'); nl != std::string::npos) {
      std::string line = buffered_.substr(0, nl);
      buffered_.erase(0, nl + 1);
      return line;
    }
    if (!fill(deadline)) return std::nullopt;
  }
}

// Returns what has arrived by end of output or the deadline, including leftovers from read_line;
// the result does not say which of the two ended it.
std::string Child::read_all(std::chrono::milliseconds timeout) {
  auto deadline = std::chrono::steady_clock::now() + timeout;
  while (fill(deadline)) {
  }
  return std::exchange(buffered_, {});
}

std::optional<int> Child::wait(std::chrono::milliseconds timeout) {
  if (status_) return status_;
  auto deadline = std::chrono::steady_clock::now() + timeout;
  for (;;) {
    int status = 0;
    pid_t r = ::waitpid(pid_, &status, WNOHANG);
    if (r == pid_) {
      // Death by signal is folded into the shell's form: SIGKILL, signal 9, gives 137.
      status_ = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
      return status_;
    }
    if (r < 0 && errno != EINTR) return std::nullopt;
    if (std::chrono::steady_clock::now() >= deadline) return std::nullopt;
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
}

void Child::kill(int signal) {
  if (!status_ && pid_ > 0) ::kill(pid_, signal);
}

// A full pipe blocks this call until the child reads; a short write goes on with the remaining
// bytes.
void Child::write_input(std::string_view bytes) {
  while (!bytes.empty() && in_ >= 0) {
    ssize_t put = ::write(in_, bytes.data(), bytes.size());
    if (put <= 0) break;
    bytes.remove_prefix(static_cast<std::size_t>(put));
  }
}

void Child::close_input() {
  if (in_ >= 0) ::close(in_);
  // The -1 makes later writes do nothing and keeps the destructor from closing the descriptor
  // twice.
  in_ = -1;
}

std::filesystem::path helper_program(const std::string& name) {
  if (const char* dir = std::getenv("JVR_TEST_BIN_DIR")) return std::filesystem::path(dir) / name;
  // Run by hand, outside ctest: the helpers are built beside the test program itself.
  std::error_code error;
  const auto self = std::filesystem::read_symlink("/proc/self/exe", error);
  if (error) throw std::runtime_error("JVR_TEST_BIN_DIR is not set and /proc/self/exe unreadable");
  return self.parent_path() / name;
}

// The child is reaped before returning, so its id names no process at that moment, though the
// kernel may hand it out again later.
pid_t ended_process_id() {
  const pid_t pid = ::fork();
  if (pid < 0) throw std::runtime_error("fork failed");
  if (pid == 0) ::_exit(0);
  int status = 0;
  while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  return pid;
}

}  // namespace jvr_test

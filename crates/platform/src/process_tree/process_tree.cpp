#include "jvr_platform/process_tree.hpp"

#include <fcntl.h>
#include <linux/close_range.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

extern char** environ;

namespace jvr_platform {
namespace {

std::error_code last_error() {
  return {errno, std::system_category()};
}

// The environment the child gets: this program's, with the command's changes.
std::vector<std::string> child_environment(const TreeCommand& command) {
  std::vector<std::string> entries;
  for (char** entry = environ; entry != nullptr && *entry != nullptr; ++entry)
    entries.emplace_back(*entry);
  for (const auto& [name, value] : command.env) {
    std::erase_if(entries, [&](const std::string& entry) {
      return entry.size() > name.size() && entry[name.size()] == '=' && entry.starts_with(name);
    });
    if (value) entries.push_back(name + "=" + *value);
  }
  return entries;
}

std::string variable(const std::vector<std::string>& entries, std::string_view name) {
  for (const std::string& entry : entries)
    if (entry.size() > name.size() && entry[name.size()] == '=' && entry.starts_with(name))
      return entry.substr(name.size() + 1);
  return {};
}

// A bare name is found the way a shell would, in the child's own PATH.
std::filesystem::path program_file(const TreeCommand& command,
                                   const std::vector<std::string>& entries) {
  if (command.program.string().find('/') != std::string::npos) return command.program;
  for (const std::string& folder : split_search_path(variable(entries, "PATH"))) {
    const auto candidate = std::filesystem::path(folder) / command.program;
    if (::access(candidate.c_str(), X_OK) == 0) return candidate;
  }
  return command.program;
}

std::vector<char*> pointers(std::vector<std::string>& texts) {
  std::vector<char*> out;
  out.reserve(texts.size() + 1);
  for (std::string& text : texts)
    out.push_back(text.data());
  out.push_back(nullptr);
  return out;
}

[[noreturn]] void report_and_exit(int report) {
  const int code = errno;
  (void)!::write(report, &code, sizeof code);
  ::_exit(127);
}

constexpr rlim_t kCpuGrace = 5;

bool bound(int resource, rlim_t soft, rlim_t hard) {
  const rlimit value{soft, hard};
  return ::setrlimit(resource, &value) == 0;
}

// Only calls that are safe between fork and exec in a program with threads.
[[noreturn]] void become_child(pid_t parent, int out, int err, int report, int max_fd,
                               const char* program, char* const* argv, char* const* envp,
                               const char* cwd, const TreeBounds& bounds) {
  if (::setpgid(0, 0) != 0) report_and_exit(report);
  if (bounds.address_space && !bound(RLIMIT_AS, *bounds.address_space, *bounds.address_space))
    report_and_exit(report);
  if (bounds.cpu_seconds &&
      !bound(RLIMIT_CPU, *bounds.cpu_seconds, *bounds.cpu_seconds + kCpuGrace))
    report_and_exit(report);
  if (::prctl(PR_SET_PDEATHSIG, SIGKILL) != 0) report_and_exit(report);
  // The parent may have gone before the request above took hold.
  if (::getppid() != parent) ::_exit(127);
  const int null = ::open("/dev/null", O_RDONLY);
  if (null < 0) report_and_exit(report);
  if (::dup2(null, 0) < 0 || ::dup2(out, 1) < 0 || ::dup2(err, 2) < 0) report_and_exit(report);
  // Marked rather than closed so that the report pipe lasts until exec succeeds.
  if (::syscall(SYS_close_range, 3U, ~0U, CLOSE_RANGE_CLOEXEC) != 0) {
    for (int fd = 3; fd < max_fd; ++fd)
      ::fcntl(fd, F_SETFD, FD_CLOEXEC);
  }
  if (cwd != nullptr && ::chdir(cwd) != 0) report_and_exit(report);
  ::signal(SIGPIPE, SIG_DFL);
  ::execve(program, argv, envp);
  report_and_exit(report);
}

}  // namespace

std::expected<ProcessTree, std::error_code> ProcessTree::start(const TreeCommand& command) {
  std::vector<std::string> env = child_environment(command);
  const std::filesystem::path program = program_file(command, env);
  std::vector<std::string> args{command.program.string()};
  args.insert(args.end(), command.args.begin(), command.args.end());
  std::vector<char*> argv = pointers(args);
  std::vector<char*> envp = pointers(env);
  const std::string cwd = command.cwd ? command.cwd->string() : std::string();

  int fds[2];
  if (::pipe2(fds, O_CLOEXEC) != 0) return std::unexpected(last_error());
  UniqueFd out_read(fds[0]), out_write(fds[1]);
  if (::pipe2(fds, O_CLOEXEC) != 0) return std::unexpected(last_error());
  UniqueFd err_read(fds[0]), err_write(fds[1]);
  if (::pipe2(fds, O_CLOEXEC) != 0) return std::unexpected(last_error());
  UniqueFd report_read(fds[0]), report_write(fds[1]);
  rlimit files{};
  const int max_fd = ::getrlimit(RLIMIT_NOFILE, &files) == 0 && files.rlim_cur < 65536
                         ? int(files.rlim_cur)
                         : 65536;

  const pid_t parent = ::getpid();
  const pid_t pid = ::fork();
  if (pid < 0) return std::unexpected(last_error());
  if (pid == 0)
    become_child(parent, out_write.get(), err_write.get(), report_write.get(), max_fd,
                 program.c_str(), argv.data(), envp.data(), command.cwd ? cwd.c_str() : nullptr,
                 command.bounds);
  // Also from this side, so that a kill right after the start already reaches the group.
  ::setpgid(pid, pid);
  out_write.reset();
  err_write.reset();
  report_write.reset();
  ProcessTree tree(pid, std::move(out_read), std::move(err_read));
  int code = 0;
  ssize_t got = 0;
  do {
    got = ::read(report_read.get(), &code, sizeof code);
  } while (got < 0 && errno == EINTR);
  if (got == sizeof code) return std::unexpected(std::error_code(code, std::system_category()));
  return tree;
}

ProcessTree::ProcessTree(ProcessTree&& other) noexcept
    : pid_(std::exchange(other.pid_, -1)),
      reaped_(std::exchange(other.reaped_, true)),
      code_(other.code_),
      signal_(other.signal_),
      peak_(other.peak_),
      out_(std::move(other.out_)),
      err_(std::move(other.err_)) {}

ProcessTree& ProcessTree::operator=(ProcessTree&& other) noexcept {
  if (this != &other) {
    kill();
    pid_ = std::exchange(other.pid_, -1);
    reaped_ = std::exchange(other.reaped_, true);
    code_ = other.code_;
    signal_ = other.signal_;
    peak_ = other.peak_;
    out_ = std::move(other.out_);
    err_ = std::move(other.err_);
  }
  return *this;
}

ProcessTree::~ProcessTree() {
  kill();
}

std::expected<std::optional<int>, std::error_code> ProcessTree::try_wait() {
  if (code_ || pid_ < 0) return code_;
  siginfo_t info{};
  // WNOWAIT leaves the child a zombie: its id stays reserved for the group kill to come.
  while (::waitid(P_PID, id_t(pid_), &info, WEXITED | WNOHANG | WNOWAIT) != 0) {
    if (errno != EINTR) return std::unexpected(last_error());
  }
  if (info.si_pid == 0) return std::nullopt;
  code_ = info.si_code == CLD_EXITED ? info.si_status : 128 + info.si_status;
  if (info.si_code != CLD_EXITED) signal_ = info.si_status;
  return code_;
}

void ProcessTree::kill() {
  if (pid_ < 0 || reaped_) return;
  ::kill(-pid_, SIGKILL);
  ::kill(pid_, SIGKILL);
  int status = 0;
  rusage usage{};
  pid_t reaped = -1;
  while ((reaped = ::wait4(pid_, &status, 0, &usage)) < 0 && errno == EINTR) {
  }
  if (reaped == pid_) peak_ = std::uint64_t(usage.ru_maxrss) * 1024;
  // The signal of this kill is this program's own, not one that ended the child.
  if (!code_) code_ = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  reaped_ = true;
}

std::vector<std::string> split_search_path(std::string_view text) {
  std::vector<std::string> folders;
  while (!text.empty()) {
    const auto colon = text.find(':');
    const auto part = text.substr(0, colon);
    if (!part.empty()) folders.emplace_back(part);
    if (colon == std::string_view::npos) break;
    text.remove_prefix(colon + 1);
  }
  return folders;
}

std::string join_search_path(const std::vector<std::string>& folders) {
  std::string joined;
  for (const std::string& folder : folders) {
    if (folder.empty() || folder.find(':') != std::string::npos) continue;
    if (!joined.empty()) joined += ':';
    joined += folder;
  }
  return joined;
}

std::vector<std::string> usable_dirs(const std::vector<std::string>& folders) {
  std::vector<std::string> usable;
  for (const std::string& folder : folders) {
    std::error_code ec;
    const std::filesystem::path path(folder);
    if (!std::filesystem::is_directory(path, ec)) continue;
    if (path.is_relative()) {
      usable.push_back(folder);
      continue;
    }
    bool linked = false;
    for (auto at = path; !linked; at = at.parent_path()) {
      linked = std::filesystem::is_symlink(at, ec);
      if (at == at.parent_path()) break;
    }
    if (!linked) {
      usable.push_back(folder);
      continue;
    }
    const auto real = std::filesystem::canonical(path, ec);
    usable.push_back(ec ? folder : real.string());
  }
  return usable;
}

}  // namespace jvr_platform

#include "external.hpp"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <vector>

#include "jvr_crash/logs/logs.hpp"
#include "jvr_extract/extract.hpp"
#include "kiln_os/unique_fd.hpp"
#include "kiln_text/ascii.hpp"
#include "kiln_text/utf8.hpp"

extern char** environ;

namespace jvr_extract::external {
namespace {

namespace fs = std::filesystem;

constexpr int kPollMs = 100;
// How often what 7-Zip wrote is summed against the limits.
constexpr auto kSumEvery = std::chrono::seconds(1);

fs::path absolute_or_same(const fs::path& path) {
  std::error_code ec;
  fs::path absolute = fs::absolute(path, ec);
  return ec ? path : absolute;
}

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

struct Size {
  std::uint64_t bytes = 0;
  std::uint64_t entries = 0;
};

// What the tree holds, links neither followed nor counted as data.
Size sum_tree(const fs::path& folder) {
  Size size;
  std::error_code ec;
  for (fs::recursive_directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
    ++size.entries;
    struct stat st {};
    if (::lstat(it->path().c_str(), &st) == 0 && S_ISREG(st.st_mode)) {
      size.bytes += static_cast<std::uint64_t>(st.st_size);
    }
  }
  return size;
}

std::optional<Error> over_limits(const fs::path& folder, const safe::Limits& limits) {
  const Size size = sum_tree(folder);
  if (size.bytes > limits.max_bytes) return Error::TooBig{size.bytes, limits.max_bytes};
  if (size.entries > limits.max_entries) return Error::TooManyEntries{};
  return std::nullopt;
}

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

// Hands the password over on the child's input, where no other user can read it.
void write_password(kiln_os::UniqueFd input, const std::string& password) {
  const std::string line = password + "\n";
  std::size_t done = 0;
  while (done < line.size()) {
    const ssize_t n = ::send(input.get(), line.data() + done, line.size() - done, MSG_NOSIGNAL);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return;
    done += static_cast<std::size_t>(n);
  }
}

}  // namespace

Error failure(std::string_view error_output, bool password_given) {
  const std::string text = kiln_text::ascii_lower(kiln_text::lossy_utf8(error_output));
  if (text.find("wrong password") != std::string::npos ||
      text.find("encrypted") != std::string::npos) {
    if (password_given) return Error::WrongPassword{};
    return Error::NeedsPassword{};
  }
  if (text.find("missing volume") != std::string::npos ||
      text.find("unexpected end of archive") != std::string::npos) {
    return Error::VolumeMissing{0};
  }
  std::string_view rest = text;
  while (!rest.empty()) {
    const std::size_t end = std::min(rest.find('\n'), rest.size());
    const std::string_view line = kiln_text::trim_ascii(rest.substr(0, end));
    if (!line.empty()) return Error::Damaged{std::string(line)};
    rest = end < rest.size() ? rest.substr(end + 1) : std::string_view();
  }
  return Error::Damaged{"7-Zip failed"};
}

std::optional<fs::path> find_7zip(std::string_view path_variable) {
  static constexpr std::string_view kNames[] = {"7zz", "7z", "7za"};
  return find_program(path_variable, kNames);
}

Result<void> extract(const fs::path& seven_zip, const fs::path& archive, safe::Writer& writer,
                     const std::optional<std::string>& password) {
  const fs::path output = absolute_or_same(writer.root());
  const fs::path source = absolute_or_same(archive);
  // With a password 7-Zip asks for it and reads it from its input; a bare -p says there is none.
  std::vector<std::string> args{seven_zip.string(), "x", "-y", "-bso0", "-bsp0"};
  if (!password) args.emplace_back("-p");
  args.insert(args.end(), {"-o" + output.string(), "--", source.string()});
  jvr_crash::logs::logger("skerrydownloadmanager::extract")
      .info("extract: {} x {}", seven_zip.string(), source.string());

  auto errors = make_pipe();
  if (!errors) return io_failure(std::move(errors.error()));
  std::optional<Pipe> input;
  if (password) {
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
  posix_spawn_file_actions_addchdir_np(&spawn.actions, output.c_str());
  SpawnAttr attr;
  posix_spawnattr_setflags(&attr.attr, POSIX_SPAWN_SETPGROUP);
  posix_spawnattr_setpgroup(&attr.attr, 0);
  std::vector<char*> argv;
  for (const std::string& arg : args)
    argv.push_back(const_cast<char*>(arg.c_str()));
  argv.push_back(nullptr);
  pid_t pid = 0;
  const int started = posix_spawn(&pid, argv[0], &spawn.actions, &attr.attr, argv.data(), environ);
  if (started != 0) return io_failure(kiln_os::IoError::from_errno(started));
  Group group(pid);
  errors->write_end.reset();
  if (input) {
    input->read_end.reset();
    write_password(std::move(input->write_end), *password);
  }
  ::fcntl(errors->read_end.get(), F_SETFL, O_NONBLOCK);

  std::string error_output;
  auto summed_at = std::chrono::steady_clock::now();
  int status = 0;
  for (;;) {
    pollfd watch{errors->read_end.get(), POLLIN, 0};
    if (::poll(&watch, 1, kPollMs) > 0) read_available(errors->read_end.get(), error_output);
    auto ended = group.ended();
    if (!ended) return io_failure(std::move(ended.error()));
    if (*ended) {
      status = **ended;
      break;
    }
    if (writer.stopped()) {
      group.kill();
      return std::unexpected(Error::Stopped{});
    }
    if (std::chrono::steady_clock::now() - summed_at >= kSumEvery) {
      summed_at = std::chrono::steady_clock::now();
      if (auto over = over_limits(output, writer.limits())) {
        group.kill();
        return std::unexpected(std::move(*over));
      }
    }
  }
  read_available(errors->read_end.get(), error_output);
  // A run shorter than one look still answers to the limits.
  if (auto over = over_limits(output, writer.limits())) return std::unexpected(std::move(*over));
  const bool clean = WIFEXITED(status) && WEXITSTATUS(status) == 0;
  if (!clean) return std::unexpected(failure(error_output, password.has_value()));
  return safe::check_tree(output, writer);
}

}  // namespace jvr_extract::external

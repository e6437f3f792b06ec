#include "external.hpp"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <vector>

#include "jvr_crash/logs/logs.hpp"
#include "kiln_os/unique_fd.hpp"
#include "kiln_text/ascii.hpp"
#include "kiln_text/utf8.hpp"

extern char** environ;

namespace jvr_extract::external {
namespace {

namespace fs = std::filesystem;

struct Finished {
  int status = 0;
  std::string error_output;
};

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

// Runs the program in folder with nothing on its input and output, collecting its errors.
kiln_os::IoResult<Finished> run_collecting_errors(const std::vector<std::string>& args,
                                                  const fs::path& folder) {
  int pipe_fds[2];
  if (::pipe2(pipe_fds, O_CLOEXEC) != 0) return std::unexpected(kiln_os::IoError::last_os_error());
  kiln_os::UniqueFd read_end(pipe_fds[0]);
  kiln_os::UniqueFd write_end(pipe_fds[1]);
  SpawnActions spawn;
  posix_spawn_file_actions_addopen(&spawn.actions, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&spawn.actions, 1, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_adddup2(&spawn.actions, write_end.get(), 2);
  posix_spawn_file_actions_addchdir_np(&spawn.actions, folder.c_str());
  std::vector<char*> argv;
  for (const std::string& arg : args)
    argv.push_back(const_cast<char*>(arg.c_str()));
  argv.push_back(nullptr);
  pid_t pid = 0;
  const int started = posix_spawn(&pid, argv[0], &spawn.actions, nullptr, argv.data(), environ);
  if (started != 0) return std::unexpected(kiln_os::IoError::from_errno(started));
  write_end.reset();
  Finished finished;
  char buffer[4096];
  for (;;) {
    const ssize_t n = ::read(read_end.get(), buffer, sizeof buffer);
    if (n > 0) {
      finished.error_output.append(buffer, static_cast<std::size_t>(n));
    } else if (n == 0 || errno != EINTR) {
      break;
    }
  }
  while (::waitpid(pid, &finished.status, 0) < 0) {
    if (errno != EINTR) return std::unexpected(kiln_os::IoError::last_os_error());
  }
  return finished;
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

Result<void> extract(const fs::path& seven_zip, const fs::path& archive, safe::Writer& writer,
                     const std::optional<std::string>& password) {
  const fs::path output = absolute_or_same(writer.root());
  const fs::path source = absolute_or_same(archive);
  const std::vector<std::string> args{
      seven_zip.string(),     "x",  "-y",           "-bso0", "-bsp0", "-p" + password.value_or(""),
      "-o" + output.string(), "--", source.string()};
  jvr_crash::logs::logger("skerrydownloadmanager::extract")
      .info("extract: {} x {}", seven_zip.string(), source.string());
  auto finished = run_collecting_errors(args, output);
  if (!finished) return io_failure(std::move(finished.error()));
  const bool clean = WIFEXITED(finished->status) && WEXITSTATUS(finished->status) == 0;
  if (!clean) return std::unexpected(failure(finished->error_output, password.has_value()));
  return safe::check_tree(output, writer);
}

}  // namespace jvr_extract::external

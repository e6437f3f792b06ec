/*
 * Shows a file or folder chooser by running zenity as a child process and reading the chosen path
 * from its standard output. The setters gather options, arguments() turns them into a command
 * line, and run() spawns the child, reads to the end of its output, reaps it and maps the exit
 * status to a path or nothing. A DialogStop holds the child's pid under its own mutex, so another
 * thread can end a dialog that run() is blocked on. Warnings go to one shared sink behind a
 * separate mutex, or to stderr when no sink is set.
 */
#include "jvr_platform/file_dialog.hpp"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdio>

#include "jvr_platform/unique_fd.hpp"

extern char** environ;

namespace jvr_platform {

namespace {

std::mutex log_mutex;
// Callers hold log_mutex while they use the reference.
Log& log_sink() {
  static Log sink;
  return sink;
}

void warn(std::string_view text) {
  std::lock_guard lock(log_mutex);
  // The sink runs with log_mutex held, so it must not call set_file_dialog_log() itself.
  if (const Log& sink = log_sink()) {
    sink(LogLevel::Warning, text);
  } else {
    std::fprintf(stderr, "%.*s\n", static_cast<int>(text.size()), text.data());
  }
}

// Told once a run: every later dialog fails the same way.
void warn_missing() {
  static std::atomic<bool> told{false};
  // exchange() returns the old value, so of several threads only the first one warns.
  if (!told.exchange(true))
    warn("file dialogs: zenity is not installed, so no file dialog can be shown");
}

// A label "Images" with "png" and "jpg" gives "Images | *.png *.jpg"; the extension "*" stays a
// bare "*".
std::string filter_argument(const DialogFilter& f) {
  std::string patterns;
  for (const std::string& e : f.extensions) {
    if (!patterns.empty()) patterns += ' ';
    patterns += e == "*" ? std::string("*") : "*." + e;
  }
  return f.label + " | " + patterns;
}

}  // namespace

void DialogStop::stop() {
  std::lock_guard lock(mutex_);
  stopped_ = true;
  // With no child the pid is -1, which kill() would take as every process it may signal. The flag
  // set above still makes a later run() return at once.
  if (child_ > 0) ::kill(child_, SIGTERM);
}

bool DialogStop::stopped() const {
  std::lock_guard lock(mutex_);
  return stopped_;
}

FileDialog& FileDialog::set_title(std::string title) {
  title_ = std::move(title);
  return *this;
}
FileDialog& FileDialog::set_folder(std::filesystem::path folder) {
  folder_ = std::move(folder);
  return *this;
}
FileDialog& FileDialog::add_filter(std::string label, std::vector<std::string> extensions) {
  filters_.push_back({std::move(label), std::move(extensions)});
  return *this;
}
FileDialog& FileDialog::set_file_name(std::string name) {
  file_name_ = std::move(name);
  return *this;
}

std::optional<std::filesystem::path> FileDialog::open_file(DialogStop* stop) const {
  return run(Mode::open_file, stop);
}
std::optional<std::filesystem::path> FileDialog::open_folder(DialogStop* stop) const {
  return run(Mode::open_folder, stop);
}
std::optional<std::filesystem::path> FileDialog::save_file(DialogStop* stop) const {
  return run(Mode::save_file, stop);
}

std::vector<std::string> FileDialog::arguments(Mode mode) const {
  std::vector<std::string> args{"zenity", "--file-selection"};
  if (mode == Mode::open_folder) args.emplace_back("--directory");
  if (mode == Mode::save_file) {
    args.emplace_back("--save");
    args.emplace_back("--confirm-overwrite");
  }
  if (title_) {
    args.emplace_back("--title");
    args.push_back(*title_);
  }
  if (folder_ || file_name_) {
    // A folder alone ends in "/" so that the dialog opens inside it.
    std::string start = folder_ ? folder_->string() + "/" : std::string();
    // Folder "/home/a" and name "x.txt" give "/home/a/x.txt"; a name without a folder is passed as
    // it is.
    if (file_name_) start += *file_name_;
    args.emplace_back("--filename");
    args.push_back(std::move(start));
  }
  for (const DialogFilter& f : filters_) {
    args.emplace_back("--file-filter");
    args.push_back(filter_argument(f));
  }
  return args;
}

// Blocks the calling thread until the dialog ends. Cancel, stop and failure all come back as none;
// failures to start and unexpected exit codes are also logged.
std::optional<std::filesystem::path> FileDialog::run(Mode mode, DialogStop* stop) const {
  if (stop && stop->stopped()) return std::nullopt;
  const std::vector<std::string> args = arguments(mode);
  std::vector<char*> argv;
  // argv points into the strings of args, so args must stay alive and unchanged until the spawn.
  argv.reserve(args.size() + 1);
  for (const std::string& a : args)
    argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);

  int fds[2];
  // Close-on-exec keeps the write end out of other children, which would otherwise hold the pipe
  // open. The copy that dup2 makes on the child's stdout does not carry the flag.
  if (::pipe2(fds, O_CLOEXEC) != 0) {
    warn("file dialogs: no pipe for the dialog's answer");
    return std::nullopt;
  }
  UniqueFd read_end(fds[0]), write_end(fds[1]);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_adddup2(&actions, write_end.get(), STDOUT_FILENO);
  posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
  pid_t pid = -1;
  int spawned = 0;
  const auto spawn = [&] {
    return ::posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ);
  };
  if (stop) {
    // Registered under the stop's lock, so that a stop never misses the child.
    std::lock_guard lock(stop->mutex_);
    spawned = spawn();
    if (spawned == 0) {
      stop->child_ = pid;
      // Catches a stop that came after the check at the top but before the child existed.
      if (stop->stopped_) ::kill(pid, SIGTERM);
    }
  } else {
    spawned = spawn();
  }
  posix_spawn_file_actions_destroy(&actions);
  // The parent's own write end has to go before the read loop, or read() would never see the end
  // of the output.
  write_end.reset();
  if (spawned != 0) {
    if (spawned == ENOENT) {
      warn_missing();
    } else {
      warn("file dialogs: zenity could not be started");
    }
    return std::nullopt;
  }

  // Emptied before the wait: a child that fills the pipe would block in its write and never exit.
  std::string out;
  char buffer[4096];
  for (;;) {
    const ssize_t n = ::read(read_end.get(), buffer, sizeof buffer);
    if (n > 0) {
      out.append(buffer, static_cast<std::size_t>(n));
    } else if (n == 0 || errno != EINTR) {
      break;
    }
  }
  // Waited for without reaping first: until it is reaped its pid cannot name another process.
  siginfo_t info{};
  while (::waitid(P_PID, static_cast<id_t>(pid), &info, WEXITED | WNOWAIT) != 0 && errno == EINTR) {
  }
  if (stop) {
    std::lock_guard lock(stop->mutex_);
    // Cleared after the child has ended and before it is reaped, so a stop() from here on finds -1
    // and signals nobody.
    stop->child_ = -1;
  }
  int status = 0;
  while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  // A stop wins even when the user picked a path at the same moment.
  if (stop && stop->stopped()) return std::nullopt;
  if (!WIFEXITED(status)) return std::nullopt;
  const int code = WEXITSTATUS(status);
  if (code == 1) return std::nullopt;  // cancelled
  if (code != 0) {
    warn("file dialogs: zenity ended with status " + std::to_string(code));
    return std::nullopt;
  }
  // Takes off only the newline that ends the answer; one that belongs to the file name stays.
  if (!out.empty() && out.back() == '\n') out.pop_back();
  if (out.empty()) return std::nullopt;
  return std::filesystem::path(out);
}

// An empty log brings back stderr. The lock waits for a warning in progress, so the old sink is no
// longer running when this returns.
void set_file_dialog_log(Log log) {
  std::lock_guard lock(log_mutex);
  log_sink() = std::move(log);
}

}  // namespace jvr_platform

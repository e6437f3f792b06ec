/*
 * Hands a command to the GUI program and starts that program when it isn't running. deliver sends
 * once, and only a not-running outcome makes it start the program and send again until the command
 * is taken, refused or the wait is over; delivered turns that result into the reply. Sending,
 * starting, the clock and sleeping go through Launcher's functions, which Launcher::real fills
 * with the system's own.
 */
#include "skerrydownloadmanager_nmhost/delivery.hpp"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <thread>

#include "kiln_os/regular_file.hpp"
#include "kiln_text/space.hpp"
#include "skerrydownloadmanager_nmhost/services.hpp"

extern char** environ;

namespace skerrydownloadmanager_nmhost {
namespace {

namespace fs = std::filesystem;

std::unexpected<Undelivered> not_running(std::string text) {
  return std::unexpected(Undelivered{Undelivered::Kind::NotRunning, std::move(text)});
}
std::unexpected<Undelivered> refused(std::string text) {
  return std::unexpected(Undelivered{Undelivered::Kind::Refused, std::move(text)});
}

// The outcome of one send: done, refused (final), or not running (try again).
enum class Sent : std::uint8_t { Done, Refused, NotRunning };
// Any failure but a refusal counts as not running, so it leads to a start or another try.
Sent classify(const std::expected<void, jvr_ipc::SendError>& r) {
  if (r) return Sent::Done;
  return r.error().kind == jvr_ipc::SendError::Kind::Refused ? Sent::Refused : Sent::NotRunning;
}

// With Safari the enclosing app is opened through /usr/bin/open, where -g keeps it in the
// background; the pid is then that of open, not of the app.
std::expected<pid_t, Undelivered> start_program(const Launcher& via) {
  if (via.safari) {
    auto program = via.this_program();
    if (!program) return not_running(program.error());
    auto bundle = bundle_of(*program);
    if (!bundle) return not_running(program->string() + " is in no app");
    auto pid = via.start("/usr/bin/open", {"-g", bundle->string()});
    if (!pid) return not_running("cannot start " + bundle->string() + ": " + pid.error());
    return *pid;
  }
  auto folder = via.exe_dir();
  if (!folder) return not_running(folder.error());
  fs::path program = program_to_start(*folder);
  auto pid = via.start(program, {});
  if (!pid) return not_running("cannot start " + program.string() + ": " + pid.error());
  return *pid;
}

}  // namespace

// Trimming drops the line end a text file may close with; a missing or blank app-path falls back
// to the program beside the host.
fs::path program_to_start(const fs::path& folder) {
  if (auto content = kiln_os::read_own(folder / "app-path", kiln_os::bound::kMarker)) {
    std::string_view path = kiln_text::trim_unicode(*content);
    if (!path.empty()) return fs::path(std::string(path));
  }
  return folder / "skerrydownloadmanager";
}

std::optional<fs::path> bundle_of(const fs::path& path) {
  for (fs::path p = path; !p.empty(); p = p.parent_path()) {
    if (p.extension() == ".app") return p;
    // The root is its own parent, so without this the loop would never end.
    if (p == p.parent_path()) break;
  }
  return std::nullopt;
}

std::expected<pid_t, std::string> start_detached(const fs::path& program,
                                                 const std::vector<std::string>& args) {
  posix_spawn_file_actions_t actions;
  posix_spawnattr_t attr;
  posix_spawn_file_actions_init(&actions);
  posix_spawnattr_init(&attr);
  // Standard output carries the reply frames, so the child must not inherit it and write into
  // them.
  for (int fd = 0; fd <= 2; ++fd)
    posix_spawn_file_actions_addopen(&actions, fd, "/dev/null", fd == 0 ? O_RDONLY : O_WRONLY, 0);
  // A session of its own: the program outlives the browser closing the host's group.
  posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSID);
  std::vector<std::string> words{program.string()};
  words.insert(words.end(), args.begin(), args.end());
  std::vector<char*> argv;
  // posix_spawn wants pointers to writable text; words is complete before they are taken, as its
  // growth could move the strings.
  for (std::string& w : words)
    argv.push_back(w.data());
  argv.push_back(nullptr);
  pid_t pid = -1;
  int rc = posix_spawn(&pid, program.c_str(), &actions, &attr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  posix_spawnattr_destroy(&attr);
  // posix_spawn returns the error number itself, so errno is not read.
  if (rc != 0) return std::unexpected(std::string(std::strerror(rc)));
  return pid;
}

Launcher Launcher::real() {
  Launcher l;
  l.send = [](const jvr_ipc::Command& c) { return jvr_ipc::send(c); };
  l.exe_dir = [] { return skerrydownloadmanager_nmhost::exe_dir(); };
  l.this_program = [] { return skerrydownloadmanager_nmhost::this_program(); };
  l.start = start_detached;
  l.ended = [](pid_t pid) {
    int status = 0;
    // WNOHANG makes this a question, not a wait: 0 means still running. The call that gives the
    // pid also reaps the process, so it succeeds once.
    return ::waitpid(pid, &status, WNOHANG) == pid;
  };
  l.now = [] { return std::chrono::steady_clock::now(); };
  l.sleep = [](std::chrono::milliseconds d) { std::this_thread::sleep_for(d); };
  // Copied here, so SAFARI must be set before this runs.
  l.safari = SAFARI;
  return l;
}

std::expected<void, Undelivered> deliver(const jvr_ipc::Command& command, const Launcher& via) {
  auto first = via.send(command);
  switch (classify(first)) {
    case Sent::Done:
      return {};
    case Sent::Refused:
      return refused(first.error().text);
    case Sent::NotRunning:
      break;
  }
  auto pid = start_program(via);
  if (!pid) return std::unexpected(pid.error());
  const auto started = via.now();
  bool ended = false;  // a reaped process cannot be asked again
  while (via.now() - started < delivery_limits::kWaitFor) {
    via.sleep(delivery_limits::kRetryEvery);
    auto again = via.send(command);
    if (classify(again) == Sent::Done) return {};
    if (classify(again) == Sent::Refused) return refused(again.error().text);
    // "open" ends at once by design; only a program of our own ending says it failed.
    if (!via.safari && !ended) ended = via.ended(*pid);
    // The grace counts from the start, not from the process's end; until it is over, sends go on
    // even though the process is gone.
    if (ended && via.now() - started > delivery_limits::kEndedGrace) break;
  }
  return not_running("Skerry Download Manager did not start");
}

Reply delivered(const jvr_ipc::Command& command, const Launcher& via) {
  auto r = deliver(command, via);
  if (r) return done();
  const Undelivered& u = r.error();
  if (u.kind == Undelivered::Kind::NotRunning) return Reply::failed(why::kNotRunning, u.text);
  // The opening word of the refusal's text is what tells the two reasons apart.
  if (u.text.starts_with("too-large")) return Reply::failed(why::kTooLarge, u.text);
  return Reply::failed(why::kRefused, u.text);
}

}  // namespace skerrydownloadmanager_nmhost

#include "skerrydownloadmanager_cli/launcher.hpp"

#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <system_error>

#include "jvr_platform/process.hpp"
#include "kiln_text/hex.hpp"

extern char** environ;

namespace skerrydownloadmanager_cli {
namespace {

void ignore_signal(int) {}

// Ctrl+C and Ctrl+\ reach the GUI program too, which shares this console and process group: it
// decides what they do, and this program waits for its end. A handler rather than SIG_IGN, so
// that the GUI program does not inherit the signals ignored.
void keep_running_through_interrupts() {
  struct sigaction action {};
  action.sa_handler = ignore_signal;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_RESTART;
  ::sigaction(SIGINT, &action, nullptr);
  ::sigaction(SIGQUIT, &action, nullptr);
}

// Whether the GUI program has the signal already: the terminal sends its keys to the whole
// process group. What a process sent (kill, timeout, a supervisor) reached this program alone.
bool from_terminal(const siginfo_t& info) {
  return info.si_code == SI_KERNEL;
}

// Ends this process as the child ended: with its exit status, or by the same signal.
[[noreturn]] void end_like(int status) {
  if (WIFEXITED(status)) std::exit(WEXITSTATUS(status));
  const int signal = WTERMSIG(status);
  std::fflush(nullptr);
  ::signal(signal, SIG_DFL);
  ::raise(signal);
  std::exit(128 + signal);
}

void write_all(std::FILE* stream, std::string_view text) {
  std::fwrite(text.data(), 1, text.size(), stream);
  std::fflush(stream);
}

}  // namespace

bool json_switch(std::span<const std::string> args) {
  return std::ranges::find(args, std::string_view("--json")) != args.end();
}

std::string error_json(std::string_view message) {
  std::string out = "{\"error\":\"";
  for (char c : message) {
    const auto byte = static_cast<unsigned char>(c);
    if (c == '"' || c == '\\') {
      out += '\\';
      out += c;
    } else if (byte < 0x20) {
      out += "\\u00";
      kiln_text::append_hex(out, byte);
    } else {
      out += c;
    }
  }
  out += "\"}";
  return out;
}

std::optional<std::filesystem::path> program() {
  const auto self = jvr_platform::current_exe();
  if (!self) return std::nullopt;
  std::vector<std::filesystem::path> candidates{self->parent_path() / kProgramFile};
  std::error_code error;
  const auto canonical = std::filesystem::canonical(*self, error);
  if (!error) candidates.push_back(canonical.parent_path() / kProgramFile);
  for (const auto& candidate : candidates) {
    if (std::filesystem::is_regular_file(candidate, error)) return candidate;
  }
  return std::nullopt;
}

std::vector<std::string> child_args(const std::filesystem::path& program, std::uint32_t launcher,
                                    std::span<const std::string> args) {
  std::vector<std::string> out{program.string(), "--cli=" + std::to_string(launcher)};
  out.insert(out.end(), args.begin(), args.end());
  return out;
}

jvr_platform::IoError run(const std::filesystem::path& program, std::span<const std::string> args) {
  keep_running_through_interrupts();
  std::vector<std::string> texts = child_args(program, jvr_platform::process_id(), args);
  std::vector<char*> argv;
  for (auto& text : texts)
    argv.push_back(text.data());
  argv.push_back(nullptr);

  // An interrupt, a stop or a closed terminal meant for this program is handed to the GUI
  // program, which ends its command the way it ends one interrupted, and this program waits for
  // that end. They are taken here in turn with the child's end, and the child starts without
  // them held.
  sigset_t handed;
  sigemptyset(&handed);
  sigaddset(&handed, SIGINT);
  sigaddset(&handed, SIGTERM);
  sigaddset(&handed, SIGHUP);
  sigaddset(&handed, SIGCHLD);
  sigset_t before;
  ::sigprocmask(SIG_BLOCK, &handed, &before);
  posix_spawnattr_t attributes;
  ::posix_spawnattr_init(&attributes);
  ::posix_spawnattr_setsigmask(&attributes, &before);
  ::posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGMASK);

  // Same console, standard streams, environment, folder and process group as this program.
  pid_t child = -1;
  const int spawned =
      ::posix_spawn(&child, program.c_str(), nullptr, &attributes, argv.data(), environ);
  ::posix_spawnattr_destroy(&attributes);
  if (spawned != 0) {
    ::sigprocmask(SIG_SETMASK, &before, nullptr);
    return jvr_platform::IoError::from_errno(spawned);
  }
  int status = 0;
  for (;;) {
    const pid_t ended = ::waitpid(child, &status, WNOHANG);
    if (ended == child) break;
    if (ended < 0 && errno != EINTR) return jvr_platform::IoError::last_os_error();
    if (ended < 0) continue;
    siginfo_t info{};
    const int taken = ::sigwaitinfo(&handed, &info);
    if (taken == SIGCHLD || taken < 0 || from_terminal(info)) continue;
    ::kill(child, taken);
  }
  ::sigprocmask(SIG_SETMASK, &before, nullptr);
  end_like(status);
}

void fail(bool json, std::string_view message) {
  if (json) {
    write_all(stdout, error_json(message) + "\n");
  } else {
    write_all(stderr, "Error: " + std::string(message) + "\n");
  }
  std::exit(1);
}

void main(std::span<const std::string> args) {
  const bool json = json_switch(args);
  const auto gui = program();
  if (!gui) fail(json, kNotBeside);
  const jvr_platform::IoError error = run(*gui, args);
  fail(json, "can't start " + gui->string() + " (" + error.message + ")");
}

}  // namespace skerrydownloadmanager_cli

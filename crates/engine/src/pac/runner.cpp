/*
 * Runs a PAC script in a separate program and returns its answer. run_script starts the runner
 * with a socket as its standard input and output, sends the encoded request, and reads tagged
 * messages until an answer, an error, the end of the stream or a time limit. One poll loop both
 * writes and reads, so full buffers cannot leave the two sides waiting for each other. A
 * RunnerProcess owns the child from the spawn on, so no return leaves it running.
 */
#include "runner.hpp"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <thread>
#include <utility>

#include "jvr_platform/io_error.hpp"
#include "jvr_platform/process.hpp"
#include "jvr_platform/unique_fd.hpp"

// POSIX leaves this declaration to the program. It is passed on below, so the runner inherits our
// environment.
extern char** environ;

namespace jvr_engine::pac {
namespace {

using Clock = std::chrono::steady_clock;
using jvr_platform::UniqueFd;

std::string seconds_text(std::chrono::seconds s) {
  return std::to_string(s.count()) + " s";
}

// A started runner; killed and reaped when it goes, whatever happened.
class RunnerProcess {
 public:
  // The pid must be a child of this process that nobody has waited for yet; -1 later marks it as
  // gone.
  explicit RunnerProcess(pid_t pid) : pid_(pid) {}
  // A copy would signal and wait for the same pid a second time.
  RunnerProcess(const RunnerProcess&) = delete;
  RunnerProcess& operator=(const RunnerProcess&) = delete;
  ~RunnerProcess() { kill(); }

  void kill() {
    // After reaping, the number may belong to another process, and kill with -1 would signal every
    // process we are allowed to signal.
    if (pid_ < 0) return;
    ::kill(pid_, SIGKILL);
    // Waits without WNOHANG, as a killed child stays a zombie until it is reaped.
    reap(0);
  }

  // Gives the runner a moment to end on its own after it closed its output, so that its exit
  // status tells why; kills it after that.
  std::optional<int> wait_briefly() {
    const auto until = Clock::now() + std::chrono::seconds(1);
    while (pid_ >= 0 && Clock::now() < until) {
      // status_ is still empty here if waitpid failed, so even a runner that ended by itself may
      // give no status.
      if (reap(WNOHANG)) return status_;
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    kill();
    return std::nullopt;
  }

 private:
  // True once the process is gone.
  bool reap(int options) {
    int status = 0;
    pid_t got = 0;
    do {
      got = ::waitpid(pid_, &status, options);
    } while (got < 0 && errno == EINTR);
    // With WNOHANG, 0 means that the child is still running.
    if (got == 0) return false;
    // ECHILD: someone else reaped it (SIGCHLD ignored); it is gone either way.
    if (got == pid_) status_ = status;
    pid_ = -1;
    return true;
  }

  pid_t pid_;
  std::optional<int> status_;
};

std::string ended_without_answer(std::optional<int> status) {
  if (!status) return "the PAC script runner ended without an answer";
  if (WIFSIGNALED(*status)) {
    const int sig = WTERMSIG(*status);
    // The kernel sends SIGXCPU when a process passes its processor time limit.
    if (sig == SIGXCPU) return "the script used up its processor time and was stopped";
    return "the PAC script runner was ended by signal " + std::to_string(sig) + " (" +
           (::sigdescr_np(sig) != nullptr ? ::sigdescr_np(sig) : "unknown") + ")";
  }
  return "the PAC script runner ended without an answer (exit code " +
         std::to_string(WEXITSTATUS(*status)) + ")";
}

struct Spawned {
  UniqueFd channel;
  pid_t pid = -1;
};

// The runner gets one end of a socket pair as its standard input and output and no other
// descriptor of ours. A socket rather than pipes, so that writing to a runner that is gone
// fails with EPIPE instead of raising SIGPIPE.
std::expected<Spawned, std::string> spawn(const std::filesystem::path& runner) {
  int pair[2] = {-1, -1};
  // SOCK_CLOEXEC keeps both ends out of programs that other threads start meanwhile. The copies
  // made by dup2 in the runner do not carry the flag.
  if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, pair) != 0) {
    return std::unexpected("the PAC script runner could not be started: " +
                           jvr_platform::os_error_text(errno));
  }
  UniqueFd ours(pair[0]);
  // Our copy of the runner's end closes when this function returns. If it stayed open, the end of
  // the runner would never show as the end of the stream.
  const UniqueFd theirs(pair[1]);

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, theirs.get(), STDIN_FILENO);
  posix_spawn_file_actions_adddup2(&actions, theirs.get(), STDOUT_FILENO);
  // The actions run in the order they were added, so theirs is copied to 0 and 1 before everything
  // from 3 up is closed.
  posix_spawn_file_actions_addclosefrom_np(&actions, STDERR_FILENO + 1);

  posix_spawnattr_t attributes;
  posix_spawnattr_init(&attributes);
  // Blocked and ignored signals are inherited through exec. The runner starts with none blocked
  // and with SIGPIPE and SIGXCPU at their defaults, so that passing its processor time limit ends
  // it even if we ignore that signal.
  sigset_t none;
  sigemptyset(&none);
  sigset_t defaults;
  sigemptyset(&defaults);
  sigaddset(&defaults, SIGPIPE);
  sigaddset(&defaults, SIGXCPU);
  posix_spawnattr_setsigmask(&attributes, &none);
  posix_spawnattr_setsigdefault(&attributes, &defaults);
  posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);

  std::string program = runner.string();
  std::array<char*, 2> argv = {program.data(), nullptr};
  pid_t pid = -1;
  // posix_spawn returns the error number instead of setting errno.
  const int err = ::posix_spawn(&pid, program.c_str(), &actions, &attributes, argv.data(), environ);
  posix_spawnattr_destroy(&attributes);
  posix_spawn_file_actions_destroy(&actions);
  if (err != 0) {
    return std::unexpected("the PAC script runner " + program +
                           " could not be started: " + jvr_platform::os_error_text(err));
  }
  // The flag belongs to our end of the pair only, so the runner's standard input and output stay
  // blocking.
  const int flags = ::fcntl(ours.get(), F_GETFL);
  ::fcntl(ours.get(), F_SETFL, flags | O_NONBLOCK);
  return Spawned{std::move(ours), pid};
}

}  // namespace

// An empty variable counts as unset, and the runner is then expected beside the current program.
// The path is not tested here, so a missing file shows up when the spawn fails.
std::optional<std::filesystem::path> find_runner() {
  if (const char* chosen = std::getenv("JVR_TEST_PAC_RUNNER"); chosen != nullptr && *chosen) {
    return std::filesystem::path(chosen);
  }
  const auto program = jvr_platform::current_exe();
  if (!program) return std::nullopt;
  return program->parent_path() / kRunnerName;
}

std::expected<std::string, std::string> run_script(const std::filesystem::path& runner,
                                                   const wire::Request& request) {
  // Tested before anything is started. The shift by 20 turns bytes into MiB.
  if (request.script.size() > wire::kMaxPayload) {
    return std::unexpected("the script is larger than " + std::to_string(wire::kMaxPayload >> 20) +
                           " MiB and cannot be run");
  }
  auto spawned = spawn(runner);
  if (!spawned) return std::unexpected(spawned.error());
  // Declared after spawned, so the runner is killed before the channel closes.
  RunnerProcess process(spawned->pid);
  const int fd = spawned->channel.get();

  const std::string out = wire::encode(request);
  std::size_t sent = 0;
  bool writing = true;
  std::string in;

  const auto start = Clock::now();
  // cap is fixed for the whole run, while deadline moves back by the time spent on look-ups. A
  // look-up from second 2 to second 5 gives the script 3 more seconds, but never past cap.
  const auto cap = start + wire::kLookupCap;
  auto deadline = start + wire::kScriptTime;
  std::optional<Clock::time_point> lookup_since;

  while (true) {
    // While the runner waits for the resolver only the cap counts.
    const auto limit = lookup_since ? cap : std::min(deadline, cap);
    const auto now = Clock::now();
    if (now >= limit) {
      process.kill();
      if (limit == cap) {
        return std::unexpected("the script ran longer than " + seconds_text(wire::kLookupCap) +
                               ", name look-ups included, and was stopped");
      }
      return std::unexpected("the script ran longer than " + seconds_text(wire::kScriptTime) +
                             " and was stopped");
    }
    // Rounded up, since a remainder of 0.4 ms would otherwise become a wait of 0 and the loop
    // would spin until the limit.
    const auto wait = std::chrono::ceil<std::chrono::milliseconds>(limit - now);
    // POLLOUT is asked for only while part of the request is unsent. A socket with room is always
    // writable, so poll would return at once each time.
    pollfd watch{fd, static_cast<short>(POLLIN | (writing ? POLLOUT : 0)), 0};
    const int ready = ::poll(&watch, 1, static_cast<int>(wait.count()));
    if (ready < 0 && errno == EINTR) continue;
    if (ready < 0) {
      return std::unexpected("the PAC script runner could not be watched: " +
                             jvr_platform::os_error_text(errno));
    }
    // A timeout goes back to the top, where the limits are tested.
    if (ready == 0) continue;

    if (writing && (watch.revents & (POLLOUT | POLLERR | POLLHUP))) {
      const ssize_t n =
          ::send(fd, out.data() + sent, out.size() - sent, MSG_NOSIGNAL | MSG_DONTWAIT);
      // A send may take only part of the data, so the next one goes on from sent.
      if (n > 0) sent += static_cast<std::size_t>(n);
      // A runner that stopped reading says why on its output.
      if ((n < 0 && errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR) ||
          sent == out.size()) {
        ::shutdown(fd, SHUT_WR);
        // The half-close tells the runner that the request is complete, and our side can still
        // read. After a failed send the loop also goes on, to collect the reason.
        writing = false;
      }
    }

    if (watch.revents & (POLLIN | POLLERR | POLLHUP)) {
      char buffer[65536];
      const ssize_t n = ::recv(fd, buffer, sizeof buffer, MSG_DONTWAIT);
      if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR)) continue;
      // The runner closed its end or the read failed before an answer came, so its exit status has
      // to supply the message.
      if (n <= 0) return std::unexpected(ended_without_answer(process.wait_briefly()));
      in.append(buffer, static_cast<std::size_t>(n));
      bool bad = false;
      // One read may bring several messages or only part of one, so complete ones are handled here
      // and a remainder waits in the buffer for more bytes.
      while (auto message = wire::take_message(in, bad)) {
        switch (message->tag) {
          case wire::Tag::LookupStarted:
            // A repeated start keeps the earlier time, so the pause is counted from its true
            // beginning.
            if (!lookup_since) lookup_since = Clock::now();
            break;
          case wire::Tag::LookupEnded:
            // An end without a start changes nothing.
            if (lookup_since) deadline += Clock::now() - *lookup_since;
            lookup_since.reset();
            break;
          case wire::Tag::Answer:
            // The runner may still be alive at this point; the destructor of process ends it.
            return std::move(message->payload);
          case wire::Tag::Error:
            return std::unexpected(std::move(message->payload));
        }
      }
      if (bad) return std::unexpected("the PAC script runner gave an unreadable answer");
    }
  }
}

}  // namespace jvr_engine::pac

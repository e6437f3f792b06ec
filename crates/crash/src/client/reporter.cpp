/*
 * Starts the crash monitor as a child process and talks to it over a Unix stream socket.
 * Reporter::start spawns the program, retries the connection until the child listens, and hands
 * the connected socket to a Reporter. Notes then travel as frames on that one connection; panic
 * and freeze notes are followed by a ping, so that the caller waits for the monitor before it goes
 * on.
 */
#include "jvr_crash/client/reporter.hpp"

#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "jvr_crash/dump/wire.hpp"
#include "jvr_crash/logs/logs.hpp"
#include "jvr_crash/monitor/paths.hpp"
#include "kiln_os/io_error.hpp"

extern char** environ;

namespace jvr_crash::client {
namespace {

using namespace std::chrono_literals;

constexpr auto kListenWithin = 5s;
constexpr auto kRetryEvery = 25ms;
constexpr std::chrono::milliseconds kPingWithin = 10s;

spdlog::logger& client_log() {
  return logs::logger("jvr_crash::client");
}

std::expected<pid_t, std::string> spawn(const std::filesystem::path& program,
                                        const std::vector<std::string>& args) {
  // The array borrows its pointers from program and args, which outlive the spawn call; the
  // closing null marks its end for posix_spawn.
  std::vector<char*> argv;
  argv.push_back(const_cast<char*>(program.c_str()));
  for (const std::string& arg : args)
    argv.push_back(const_cast<char*>(arg.c_str()));
  argv.push_back(nullptr);
  pid_t pid = 0;
  const int error = ::posix_spawn(&pid, program.c_str(), nullptr, nullptr, argv.data(), environ);
  // posix_spawn returns its error number instead of setting errno.
  if (error != 0) return std::unexpected(program.string() + ": " + kiln_os::os_error_text(error));
  return pid;
}

// One try; the system's error when the monitor does not listen yet.
std::expected<kiln_os::UniqueFd, std::string> connect_to(const std::filesystem::path& path) {
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  // Refusing an equal length keeps room for the terminating zero, which the zeroed address already
  // supplies. With Linux's 108-byte field, 107 bytes is the longest path.
  if (path.native().size() >= sizeof address.sun_path)
    return std::unexpected(std::string("the socket path is too long"));
  std::memcpy(address.sun_path, path.c_str(), path.native().size());
  kiln_os::UniqueFd fd(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0));
  if (!fd) return std::unexpected(kiln_os::os_error_text(errno));
  if (::connect(fd.get(), reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0)
    return std::unexpected(kiln_os::os_error_text(errno));
  return fd;
}

}  // namespace

std::shared_ptr<Reporter> Reporter::start(const std::filesystem::path& program,
                                          const std::filesystem::path& data, std::uint32_t round) {
  const auto self = static_cast<std::uint32_t>(::getpid());
  auto socket = monitor::socket_path(self);
  if (!socket) {
    client_log().warn("crash monitor didn't start: {}", socket.error());
    return nullptr;
  }
  // A later round gets a socket name of its own in the same directory: process 42 in round 2 uses
  // jvr-crash-42-2.sock.
  if (round > 0) {
    socket->replace_filename("jvr-crash-" + std::to_string(self) + "-" + std::to_string(round) +
                             ".sock");
  }
  const auto monitor = spawn(program, {"--crash-monitor", socket->string(), "--data", data.string(),
                                       "--parent", std::to_string(self)});
  if (!monitor) {
    client_log().warn("crash monitor didn't start: {}", monitor.error());
    return nullptr;
  }
  // Where ptrace is limited to ancestors, the monitor may still stop this process for a dump.
  ::prctl(PR_SET_PTRACER, static_cast<unsigned long>(*monitor), 0, 0, 0);
  const auto deadline = std::chrono::steady_clock::now() + kListenWithin;
  for (;;) {
    // Each try makes a new socket. The child needs time to bind its path, so early refusals are
    // expected and lead to another try.
    auto connected = connect_to(*socket);
    if (connected) {
      client_log().info("crash monitor {} listening", *monitor);
      return std::make_shared<Reporter>(std::move(*connected));
    }
    int status = 0;
    // Past the deadline the child is killed and then waited for, so that neither a stray monitor
    // nor a zombie stays behind.
    if (std::chrono::steady_clock::now() >= deadline) {
      client_log().warn("crash monitor didn't answer: {}", connected.error());
      ::kill(*monitor, SIGKILL);
      ::waitpid(*monitor, &status, 0);
      return nullptr;
    }
    // WNOHANG only looks: it returns the child's id once it has exited, which also reaps it, and 0
    // while it runs.
    if (::waitpid(*monitor, &status, WNOHANG) == *monitor) {
      client_log().warn("crash monitor exited before it listened");
      return nullptr;
    }
    std::this_thread::sleep_for(kRetryEvery);
  }
}

// The protocol's kind goes on the wire raised by kFirstNote, so a reader has to subtract it again.
void Reporter::send(std::uint32_t kind, std::string_view payload) const {
  (void)dump::send_frame(connection_.get(), kind + dump::kFirstNote, payload);
}

void Reporter::session(const protocol::Session& note) const {
  send(protocol::kSessionNote, protocol::write(note));
}

void Reporter::state(const protocol::AppState& note) {
  // Held across the comparison and the send, so that two threads cannot send the same state twice
  // or record states in another order than they were sent.
  const std::lock_guard lock(last_mutex_);
  if (last_ == note) return;
  send(protocol::kAppStateNote, protocol::write(note));
  last_ = note;
}

void Reporter::panic(const protocol::Panic& note) const {
  send(protocol::kPanicNote, protocol::write(note));
  ping();
}

void Reporter::freeze(const protocol::Freeze& note) const {
  send(protocol::kFreezeNote, protocol::write(note));
  ping();
}

// The stream keeps its order, so an answer to the ping comes from a monitor that has already read
// past the notes sent before it.
void Reporter::ping() const {
  if (!dump::send_frame(connection_.get(), dump::kPing, {})) return;
  // A monitor that lives but does not answer must not hold the program for ever.
  pollfd answer{connection_.get(), POLLIN, 0};
  // Zero means the time ran out and a negative value an error; both give up the wait.
  if (::poll(&answer, 1, static_cast<int>(kPingWithin.count())) <= 0) return;
  // Frames other than the answer are not expected here; any of them ends the wait.
  (void)dump::read_frame(connection_.get());
}

}  // namespace jvr_crash::client

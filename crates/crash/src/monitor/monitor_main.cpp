/*
 * Runs the monitor process: start() launches two detached threads, one serving the crash socket
 * and one watching the parent process, which both send into one channel. decide() reads that
 * channel until an event settles the outcome. A dump, made or failed, goes back to the caller as
 * an incident, while an unexpected exit gets its report at once through incident_report().
 */
#include <poll.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <chrono>
#include <thread>

#include "jvr_crash/analyze/analyze.hpp"
#include "jvr_crash/logs/fault.hpp"
#include "jvr_crash/logs/logs.hpp"
#include "jvr_crash/monitor/serve.hpp"
#include "jvr_crash/report/report.hpp"
#include "jvr_crash/symbols/store.hpp"
#include "kiln_os/unique_fd.hpp"
#include "kiln_tasks/thread.hpp"

namespace jvr_crash::monitor {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using protocol::Kind;

// With kGrace added, the watch reports an ended parent about ten seconds after its end at the
// latest.
constexpr auto kWatchEvery = 2s;
// Leaves the server's own Gone, with the real notes, time to come first.
constexpr auto kGrace = 8s;

spdlog::logger& monitor_log() {
  return logs::logger("jvr_crash::monitor");
}

}  // namespace

report::Made incident_report(Kind kind, protocol::Notes notes, const fs::path& data,
                             std::optional<fs::path> dump) {
  report::Sources sources = report::Sources::here(data);
  sources.dump = std::move(dump);
  std::vector<fs::path> folders;
  // The symbol folder depends on the version; without one the dump is still analyzed, with no
  // folders. The notes are read here before they are moved into the report.
  if (notes.session && !notes.session->version.empty())
    folders.push_back(symbols::store(data, notes.session->version));
  if (sources.dump) sources.take(analyze::analyze(*sources.dump, folders));
  return report::make(kind, std::move(notes), std::move(sources));
}

std::optional<Incident> dump_incident(Event event) {
  if (auto* dumped = std::get_if<Dumped>(&event)) {
    monitor_log().warn("crash monitor: {} report", protocol::word(dumped->kind));
    return Incident{std::move(dumped->notes), dumped->kind, std::move(dumped->path)};
  }
  // A failed dump still becomes an incident, only without a path, so that its notes are not lost.
  if (auto* failed = std::get_if<DumpFailed>(&event)) {
    monitor_log().error("crash monitor: no dump ({})", failed->error);
    monitor_log().warn("crash monitor: {} report", protocol::word(failed->kind));
    return Incident{std::move(failed->notes), failed->kind, std::nullopt};
  }
  return std::nullopt;
}

Decision decide(Receiver& events, const fs::path& data) {
  // AnswersAgain matches no branch below, so the loop passes over it and waits for the next event.
  while (auto event = events.recv()) {
    if (std::holds_alternative<Dumped>(*event) || std::holds_alternative<DumpFailed>(*event))
      return {Outcome::Reported, dump_incident(std::move(*event))};
    if (auto* server = std::get_if<ServerFailed>(&*event)) {
      monitor_log().error("crash monitor: {}", server->text);
      return {};
    }
    if (auto* gone = std::get_if<Gone>(&*event)) {
      // The parent watch sends its Gone with closing set, so only the server's Gone, with a
      // session and no closing note, leads to an exit report.
      if (gone->closing || !gone->notes.session) return {};
      const report::Made made =
          incident_report(Kind::Exit, std::move(gone->notes), data, std::nullopt);
      monitor_log().warn("JVR ended unexpectedly: {}", made.path.string());
      return {Outcome::Reported, std::nullopt};
    }
  }
  return {};
}

bool alive(std::uint32_t pid) {
  // A process that cannot be opened counts as ended.
  kiln_os::UniqueFd fd(static_cast<int>(::syscall(SYS_pidfd_open, pid, 0)));
  if (!fd) return false;
  pollfd ended{fd.get(), POLLIN, 0};
  // The descriptor becomes readable when the process ends, so zero ready descriptors from a poll
  // that does not wait means it still runs.
  return ::poll(&ended, 1, 0) == 0;
}

Receiver start(const MonitorArgs& args) {
  // Logging is set up before the threads that write to it are started.
  logs::init(args.data, "monitor");
  monitor_log().info("crash monitor (process {}) for {}", ::getpid(), args.parent);
  auto [sender, receiver] = channel();
  // A server that throws, or gets no thread, has failed as one the system stopped.
  auto server_failed = [events = sender](const kiln_tasks::Fault& fault) {
    logs::log_fault(fault);
    events.send(ServerFailed{std::string(fault.place.name()) + ": " + fault.text()});
  };
  kiln_tasks::start_detached(
      "crash server", std::move(server_failed),
      [socket = args.socket, data = args.data, parent = args.parent, events = sender] {
        // On a normal end serve() has already sent its own Gone, so only an error needs an event
        // here.
        if (auto served = serve(socket, data, parent, events); !served)
          events.send(ServerFailed{served.error()});
      });
  // Without its watch the monitor cannot tell the program's end: it ends as at a closing.
  auto watch_failed = [events = sender](const kiln_tasks::Fault& fault) {
    logs::log_fault(fault);
    events.send(Gone{{}, true});
  };
  kiln_tasks::start_detached("parent watch", std::move(watch_failed),
                             [parent = args.parent, events = std::move(sender)] {
                               do {
                                 std::this_thread::sleep_for(kWatchEvery);
                               } while (alive(parent));
                               std::this_thread::sleep_for(kGrace);
                               // decide() stops at the first Gone, so this one counts only when
                               // the server sent none.
                               events.send(Gone{{}, true});
                             });
  return std::move(receiver);
}

}  // namespace jvr_crash::monitor

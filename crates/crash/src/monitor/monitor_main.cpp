#include <poll.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <chrono>
#include <thread>

#include "jvr_crash/analyze/analyze.hpp"
#include "jvr_crash/logs/logs.hpp"
#include "jvr_crash/monitor/serve.hpp"
#include "jvr_crash/report/report.hpp"
#include "jvr_crash/symbols/store.hpp"
#include "kiln_os/unique_fd.hpp"

namespace jvr_crash::monitor {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using protocol::Kind;

constexpr auto kWatchEvery = 2s;
// Leaves the server's own Gone, with the real notes, time to come first.
constexpr auto kGrace = 8s;

spdlog::logger& monitor_log() {
  return logs::logger("jvr_crash::monitor");
}

// The dump read with the symbols of the program's version, when its session named one.
report::Made dump_report(Kind kind, protocol::Notes notes, const fs::path& data,
                         std::optional<fs::path> dump) {
  report::Sources sources = report::Sources::here(data);
  sources.dump = std::move(dump);
  std::vector<fs::path> folders;
  if (notes.session && !notes.session->version.empty())
    folders.push_back(symbols::store(data, notes.session->version));
  if (sources.dump) sources.take(analyze::analyze(*sources.dump, folders));
  return report::make(kind, std::move(notes), std::move(sources));
}

// After a dump the rest of the program's end is only waited for.
void drain(Receiver& events) {
  while (auto event = events.recv())
    if (std::holds_alternative<Gone>(*event)) return;
}

}  // namespace

Outcome decide(Receiver& events, const fs::path& data) {
  while (auto event = events.recv()) {
    if (auto* dumped = std::get_if<Dumped>(&*event)) {
      monitor_log().warn("crash monitor: {} report", protocol::word(dumped->kind));
      dump_report(dumped->kind, std::move(dumped->notes), data, dumped->path);
      drain(events);
      return Outcome::Reported;
    }
    if (auto* failed = std::get_if<DumpFailed>(&*event)) {
      monitor_log().error("crash monitor: no dump ({})", failed->error);
      monitor_log().warn("crash monitor: {} report", protocol::word(failed->kind));
      dump_report(failed->kind, std::move(failed->notes), data, std::nullopt);
      drain(events);
      return Outcome::Reported;
    }
    if (auto* server = std::get_if<ServerFailed>(&*event)) {
      monitor_log().error("crash monitor: {}", server->text);
      return Outcome::Quiet;
    }
    if (auto* gone = std::get_if<Gone>(&*event)) {
      if (gone->closing || !gone->notes.session) return Outcome::Quiet;
      const report::Made made = dump_report(Kind::Exit, std::move(gone->notes), data, std::nullopt);
      monitor_log().warn("JVR ended unexpectedly: {}", made.path.string());
      return Outcome::Reported;
    }
  }
  return Outcome::Quiet;
}

bool alive(std::uint32_t pid) {
  kiln_os::UniqueFd fd(static_cast<int>(::syscall(SYS_pidfd_open, pid, 0)));
  if (!fd) return false;
  pollfd ended{fd.get(), POLLIN, 0};
  return ::poll(&ended, 1, 0) == 0;
}

int monitor_main(const MonitorArgs& args) {
  logs::init(args.data, "monitor");
  monitor_log().info("crash monitor (process {}) for {}", ::getpid(), args.parent);
  auto [sender, receiver] = channel();
  std::thread([socket = args.socket, data = args.data, parent = args.parent, events = sender] {
    if (auto served = serve(socket, data, parent, events); !served)
      events.send(ServerFailed{served.error()});
  }).detach();
  std::thread([parent = args.parent, events = std::move(sender)] {
    do {
      std::this_thread::sleep_for(kWatchEvery);
    } while (alive(parent));
    std::this_thread::sleep_for(kGrace);
    events.send(Gone{{}, true});
  }).detach();
  decide(receiver, args.data);
  return 0;
}

}  // namespace jvr_crash::monitor

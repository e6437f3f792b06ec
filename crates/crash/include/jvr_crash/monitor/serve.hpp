#pragma once
// The crash monitor's side: the dump server on the program's socket, the loop that decides
// what an incident leaves behind, and the watch on the program's process.

#include <cstdint>
#include <expected>
#include <filesystem>
#include <optional>
#include <string>

#include "jvr_crash/monitor/args.hpp"
#include "jvr_crash/monitor/events.hpp"
#include "jvr_crash/report/report.hpp"

namespace jvr_crash::monitor {

// Listens on `socket` and serves the program `parent` alone (a peer of another process id is
// hung up on): its notes, pings and dump requests, written into the data folder's crashes
// folder. Returns once the program is gone or its first dump request was answered; the socket
// file is removed then. The failure is the system's text.
std::expected<void, std::string> serve(const std::filesystem::path& socket,
                                       const std::filesystem::path& data, std::uint32_t parent,
                                       Sender events);

// What the first deciding event left behind.
enum class Outcome {
  Quiet,     // a clean exit, nothing known of the program, or no server
  Reported,  // a dump for its report window, or the exit report of a program that vanished
};
// A dump, or a dump that failed, that the report window is opened for.
struct Incident {
  protocol::Notes notes;
  protocol::Kind kind = protocol::Kind::Crash;
  std::optional<std::filesystem::path> dump;  // none when the dump failed
};
struct Decision {
  Outcome outcome = Outcome::Quiet;
  std::optional<Incident> incident;
};
// Waits for events until one decides and acts on it: a dump is handed back for its window,
// and a program that ended after its session note without a clean exit leaves an exit report.
// Later events stay in `events` for the window.
Decision decide(Receiver& events, const std::filesystem::path& data);

// The report of an incident, its dump read with the symbols of the program's version when the
// session named one.
report::Made incident_report(protocol::Kind kind, protocol::Notes notes,
                             const std::filesystem::path& data,
                             std::optional<std::filesystem::path> dump);

// The incident of a dump, written or failed; none for any other event. A frozen program lives
// on after its dump, so more of them may come while its report window is open.
std::optional<Incident> dump_incident(Event event);

// Whether the process runs; one this user may not watch counts as ended.
bool alive(std::uint32_t pid);

// The monitor's log, its server and the watch on its program: the receiving end of their
// events. Both threads are detached.
Receiver start(const MonitorArgs& args);

}  // namespace jvr_crash::monitor

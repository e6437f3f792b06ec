#pragma once
// The crash monitor's side: the dump server on the program's socket, the loop that decides
// what an incident leaves behind, and the watch on the program's process.

#include <cstdint>
#include <expected>
#include <filesystem>
#include <string>

#include "jvr_crash/monitor/args.hpp"
#include "jvr_crash/monitor/events.hpp"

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
  Reported,  // a dump's report, or the exit report of a program that vanished
};
// Waits for events until one decides and acts on it: a dump's report, or an exit report for a
// program that ended after its session note without a clean exit.
Outcome decide(Receiver& events, const std::filesystem::path& data);

// Whether the process runs; one this user may not watch counts as ended.
bool alive(std::uint32_t pid);

// The whole monitor process: its log, the server, the parent watch and the decision. 0.
int monitor_main(const MonitorArgs& args);

}  // namespace jvr_crash::monitor

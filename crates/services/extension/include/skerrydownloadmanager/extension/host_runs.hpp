#pragma once
// Running the browser host program beside this one to register it with the browsers or to
// mend its registrations, each run on a thread of its own.

#include <atomic>
#include <cstdint>
#include <expected>
#include <filesystem>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

#include "jvr_toolkit/repaint.hpp"

namespace skerrydownloadmanager::extension {

// A set-up thread runs; at most one at a time.
extern std::atomic<bool> SETTING_UP;
// Finished set-up runs: windows showing the state read it again when it changes.
extern std::atomic<std::uint64_t> SET_UP_DONE;
// The error of the most recent failed run; none after a successful one.
struct LastError {
  std::mutex lock;
  std::optional<std::string> text;
};
extern LastError REGISTER_ERROR;

inline constexpr std::string_view kHostProgram = "skerrydownloadmanager-nmhost";

// The host's output on one line, or the failure's text.
using HostOutcome = std::expected<std::string, std::string>;

// The host program beside the running one; the system's reason when that cannot be told.
std::expected<std::filesystem::path, std::string> host_program();

// Runs the program with the one argument for at most 20 s.
HostOutcome run_host(const std::filesystem::path& program, std::string_view argument);
HostOutcome run_host_for(const std::filesystem::path& program, std::string_view argument,
                         std::chrono::milliseconds limit);

// Logs the outcome and keeps its error for the status lines.
void registered_as(const HostOutcome& outcome);

// "Set it up": a register run on the thread "set-up" unless one runs; the repaint asks the
// windows to read the new state.
void set_up(tk::RepaintHandle repaint);

// Once at start: registers when no browser has the host, mends otherwise. A portable copy, a
// copy in a temporary folder and the off-screen test mode run nothing.
void repair_at_start();

}  // namespace skerrydownloadmanager::extension

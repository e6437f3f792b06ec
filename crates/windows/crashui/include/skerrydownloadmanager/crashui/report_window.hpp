#pragma once
// The crash report window: the crash monitor's one window after a crash, a panic or a freeze.
// It tells what happened, shows the report once a background thread has made it, takes the
// user's note and sends, copies or restarts.

#include <cstdint>
#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

#include "jvr_crash/github/github.hpp"
#include "jvr_crash/monitor/events.hpp"
#include "jvr_crash/monitor/serve.hpp"
#include "jvr_crash/report/report.hpp"
#include "jvr_toolkit/host.hpp"

namespace skerrydownloadmanager::crashui {

inline constexpr std::string_view kReportTitle = "Skerry Download Manager crash report";

// What the background preparation has found so far.
struct Shared {
  struct Fetching {
    std::uint64_t done = 0;
    std::optional<std::uint64_t> total;
  };
  std::optional<Fetching> fetching;
  std::optional<jvr_crash::report::Made> made;
  std::optional<std::string> symbols_error;
  std::optional<jvr_crash::github::Found> found;
  bool searching = false;
};
struct SharedCell {
  std::mutex lock;
  Shared shared;
};

// What the monitor knows of the incident when the window is made.
struct Incident {
  jvr_crash::monitor::Receiver events;
  jvr_crash::protocol::Notes notes;
  jvr_crash::protocol::Kind kind = jvr_crash::protocol::Kind::Crash;
  std::optional<std::filesystem::path> dump;
  std::filesystem::path data;
  std::uint32_t parent = 0;
  std::string site;  // the web site whose help page takes new reports
};

// The English heading for the kind.
std::string_view heading(jvr_crash::protocol::Kind kind, bool app_alive, bool answered_again);
// The note trimmed, before the report when there is one.
std::string full_text(std::string_view note, std::string_view report);
// The translated status line when no action's message stands in its place; none for none.
std::optional<std::string> status(const Shared& shared);

// Starts the background thread ("crash report") that makes the report, looks for an OpenGL
// driver in a freeze, asks for symbols and looks the problem up, each step shown through `cell`.
void prepare(std::shared_ptr<SharedCell> cell, tk::RepaintHandle repaint,
             jvr_crash::protocol::Notes notes, std::filesystem::path data,
             std::optional<std::filesystem::path> dump, jvr_crash::protocol::Kind kind);

// Writes the report of a dump that came while the window was open, on a thread of its own.
void report_later(jvr_crash::monitor::Incident later, std::filesystem::path data);

// The window's application object, made once its native window exists.
std::unique_ptr<tk::App> report_window(tk::CreationContext& cc, Incident incident);

}  // namespace skerrydownloadmanager::crashui

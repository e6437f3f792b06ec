// The report window's background thread: the report, the OpenGL freeze attribution, the
// symbols and the issue-tracker look-up, each result shown as soon as it is there.
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string_view>
#include <system_error>
#include <thread>

#include "jvr_crash/logs/fault.hpp"
#include "jvr_crash/monitor/serve.hpp"
#include "jvr_crash/symbols/store.hpp"
#include "jvr_platform/process.hpp"
#include "kiln_tasks/thread.hpp"
#include "log.hpp"
#include "skerrydownloadmanager/crashui/report_window.hpp"
#include "skerrydownloadmanager/renderer/gl_froze.hpp"
#include "skerrydownloadmanager/root/offscreen.hpp"

namespace skerrydownloadmanager::crashui {
namespace {

namespace fs = std::filesystem;
using jvr_crash::report::Made;

// Every write of the thread: the change under the lock, then a frame to show it.
template <class Change>
void set(SharedCell& cell, tk::RepaintHandle& repaint, Change&& change) {
  {
    const std::lock_guard guard(cell.lock);
    change(cell.shared);
  }
  repaint.request();
}

// The program's own executable as the frames name it.
std::string own_module(const jvr_crash::protocol::Notes& notes) {
  if (notes.session && !notes.session->exe.empty())
    return fs::path(notes.session->exe).filename().string();
  const auto exe = jvr_platform::current_exe();
  return exe ? exe->filename().string() : std::string();
}

void note_gl_freeze(const Made& made, const fs::path& data) {
  const auto& session = made.notes.session;
  if (!session || !session->renderer.starts_with("OpenGL")) return;
  const jvr_crash::analyze::Thread* thread = made.frozen_window_thread();
  if (!thread) return;
  const char* stall = std::getenv("JVR_TEST_GL_STALL");
  const bool test = offscreen() && stall && std::string_view(stall) == "1";
  std::vector<std::string> modules;
  for (const jvr_crash::analyze::Frame& frame : thread->frames)
    if (frame.module) modules.push_back(*frame.module);
  if (const auto module = renderer::gl_driver_frame(modules, test, own_module(made.notes)))
    renderer::remember_gl_froze(*module, made.notes.freeze ? made.notes.freeze->seconds : 0, data);
}

// A test switch, in the off-screen test mode or when a test shows real windows: the report is
// made once the named file exists, so that the window's state before it can be looked at.
void wait_until_released() {
  const char* file = std::getenv("JVR_TEST_HOLD_REPORT");
  const char* shown = std::getenv("JVR_TEST_SHOW");
  const bool test = offscreen() || (shown && std::string_view(shown) == "1");
  if (!test || !file || !*file) return;
  std::error_code ec;
  while (!fs::exists(file, ec))
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
}

void run(const std::shared_ptr<SharedCell>& cell, tk::RepaintHandle repaint,
         const jvr_crash::protocol::Notes& notes, const fs::path& data,
         const std::optional<fs::path>& dump, jvr_crash::protocol::Kind kind) {
  const std::string version = notes.session ? notes.session->version : std::string();
  const bool built_from_source = notes.session && notes.session->install == "Built from source";
  wait_until_released();
  Made made = jvr_crash::monitor::incident_report(kind, notes, data, dump);
  note_gl_freeze(made, data);
  const bool no_modules = !made.analysis || made.analysis->modules.empty();
  const std::string signature = made.signature;
  set(*cell, repaint, [&](Shared& s) { s.made = std::move(made); });

  if (!built_from_source && !no_modules && !version.empty() &&
      !jvr_crash::symbols::have(data, version) && dump) {
    set(*cell, repaint, [](Shared& s) { s.fetching = Shared::Fetching{}; });
    const auto fetched = jvr_crash::symbols::fetch(
        jvr_crash::symbols::store(data, version), version,
        [&](std::uint64_t done, std::optional<std::uint64_t> total) {
          set(*cell, repaint, [&](Shared& s) { s.fetching = Shared::Fetching{done, total}; });
        });
    if (!fetched) {
      set(*cell, repaint, [](Shared& s) { s.fetching.reset(); });
      log().warn("crash report: symbols not fetched: {}", fetched.error());
      set(*cell, repaint, [&](Shared& s) { s.symbols_error = fetched.error(); });
    }
  }

  if (signature.empty()) return;
  set(*cell, repaint, [](Shared& s) { s.searching = true; });
  auto found = jvr_crash::github::find(signature);
  set(*cell, repaint, [&](Shared& s) {
    s.found = std::move(found);
    s.searching = false;
  });
}

}  // namespace

void prepare(std::shared_ptr<SharedCell> cell, tk::RepaintHandle repaint,
             jvr_crash::protocol::Notes notes, fs::path data, std::optional<fs::path> dump,
             jvr_crash::protocol::Kind kind) {
  // A thread that throws, or none, leaves the window at "Reading the crash data…"; Close still
  // closes.
  kiln_tasks::start_detached(
      "crash report", jvr_crash::logs::log_fault,
      [cell = std::move(cell), repaint, notes = std::move(notes), data = std::move(data),
       dump = std::move(dump), kind] { run(cell, repaint, notes, data, dump, kind); });
}

void report_later(jvr_crash::monitor::Incident later, fs::path data) {
  // A report that throws, or gets no thread, is not made; the fault is logged.
  kiln_tasks::start_detached(
      "later report", jvr_crash::logs::log_fault,
      [later = std::move(later), data = std::move(data)] {
        const Made made =
            jvr_crash::monitor::incident_report(later.kind, later.notes, data, later.dump);
        log().warn("crash report: a later {} report: {}", jvr_crash::protocol::word(later.kind),
                   made.path.string());
      });
}

}  // namespace skerrydownloadmanager::crashui

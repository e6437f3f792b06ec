/*
 * Keeps one process-wide client that holds the current monitor's Reporter and sends it the session
 * note, state, panics, freezes and the closing note. start() launches the monitor, stores what a
 * later one needs, attaches the native crash handler, publishes the Reporter, and then installs
 * the panic hook and the watchdog. The Reporter is shared between threads: callers mostly copy the
 * pointer under the mutex and send without the lock. After a freeze dump a second monitor takes
 * over, and the first is kept until the window answers again.
 */
#include "skerrydownloadmanager/crash/crash.hpp"

#include <sys/syscall.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <mutex>
#include <utility>

#include "jvr_cli/grammar/grammar.hpp"
#include "jvr_crash/client/reporter.hpp"
#include "jvr_crash/logs/logs.hpp"
#include "jvr_crash/panic.hpp"
#include "jvr_platform/process.hpp"
#include "jvr_platform/system_info.hpp"
#include "jvr_tools/install_kind.hpp"
#include "kiln_os/regular_file.hpp"
#include "skerrydownloadmanager/win32/crash_handler.hpp"
#include "watchdog.hpp"

#ifndef JVR_COMMIT
#define JVR_COMMIT "unknown"
#endif

namespace skerrydownloadmanager::crash {
namespace {

namespace fs = std::filesystem;
using jvr_crash::client::Reporter;
using namespace std::chrono_literals;

// The asynchronous runtime names its workers so.
constexpr std::string_view kRuntimeThread = "jvr-runtime";

spdlog::logger& log() {
  return jvr_crash::logs::logger("skerrydownloadmanager::crash");
}

// The process's crash client, set once at the windowed start.
struct Client {
  std::mutex mutex;
  std::shared_ptr<Reporter> reporter;
  // The monitor that took the last freeze dump, until it hears the window answers again.
  std::shared_ptr<Reporter> frozen;
  // Kept with the session note from start(), so that a replacement monitor can be launched in the
  // middle of a freeze.
  fs::path data;
  // The number the next replacement is started with: the first gets 1, the one after a second
  // freeze gets 2.
  std::uint32_t monitors = 1;
  std::optional<jvr_crash::protocol::Session> session;
  // Set by clean_exit(); from then on panics of the runtime's workers are logged but not reported.
  std::atomic<bool> closing{false};
  // Lets one panic through to the monitor; later ones are only logged and passed down the hook
  // chain.
  std::atomic<bool> panicked{false};
};
Client& client() {
  static Client c;
  return c;
}

// Returns a copy, so the caller can send without the lock and the Reporter stays alive even if
// watch_after_freeze() swaps it meanwhile.
std::shared_ptr<Reporter> reporter() {
  const std::lock_guard lock(client().mutex);
  return client().reporter;
}

// A monitor that takes a freeze dump has its report to show: a fresh one watches the rest of the
// session, so that later crashes, freezes and the program's end are reported too. It starts
// before the dump, so that the switch follows the dump at once.
std::shared_ptr<Reporter> next_monitor() {
  const auto exe = jvr_platform::current_exe();
  std::optional<jvr_crash::protocol::Session> note;
  fs::path data;
  std::uint32_t round = 0;
  {
    const std::lock_guard lock(client().mutex);
    note = client().session;
    data = client().data;
    round = client().monitors++;
  }
  if (!exe || !note) return nullptr;
  std::shared_ptr<Reporter> next = Reporter::start(*exe, data, round);
  if (next) next->session(*note);
  return next;
}

void watch_after_freeze(std::shared_ptr<Reporter> next, std::shared_ptr<Reporter> frozen) {
  if (!next) return;
  if (!win32::move_crash_handler(next)) {
    // Told it is closing, the unused monitor ends without an exit report.
    next->send(jvr_crash::protocol::kClosingNote, "");
    next->ping();
    return;
  }
  // The program's end is the fresh monitor's to report now.
  frozen->send(jvr_crash::protocol::kClosingNote, "");
  const std::lock_guard lock(client().mutex);
  client().frozen = std::move(frozen);
  client().reporter = std::move(next);
}

// Through a volatile, so that the optimiser keeps the store to an address no one maps.
[[gnu::noinline]] void fault() {
  volatile std::uintptr_t nowhere = 0x10;
  *reinterpret_cast<volatile int*>(nowhere) = 1;
}

}  // namespace

// Without a chosen language the note says "system"; without a known executable path its field
// stays as it was built. The start time is in whole seconds since the Unix epoch.
jvr_crash::protocol::Session session(const std::optional<std::string>& language, bool dark) {
  jvr_crash::protocol::Session s;
  s.version = jvr_cli::kVersion;
  s.commit = JVR_COMMIT;
  s.install = std::string(jvr_tools::update::Install::find().description());
  s.os = "Linux";
  s.os_version = jvr_platform::os_version();
  s.arch = "x86_64";
  s.language = language.value_or("system");
  s.dark = dark;
  s.pid = static_cast<std::uint32_t>(::getpid());
  if (const auto exe = jvr_platform::current_exe()) s.exe = exe->string();
  s.started = std::chrono::duration_cast<std::chrono::seconds>(
                  std::chrono::system_clock::now().time_since_epoch())
                  .count();
  return s;
}

// Needs no monitor: a panic is written to crash.log in the data folder, then handed to the hook
// that was there before. hook_panics() chains in the same way, so once it is installed on top,
// this one still runs after it.
void hook_startup_panics(const fs::path& data) {
  jvr::panic_on_terminate();
  jvr::set_panic_hook([data, before = jvr::panic_hook()](const jvr::PanicInfo& info) {
    // The error_code overload keeps a folder that can't be made from throwing inside the hook.
    std::error_code ignored;
    fs::create_directories(data, ignored);
    (void)kiln_os::write_own(data / "crash.log",
                             std::string(info.message) + "\n\n" + jvr::backtrace_text());
    if (before) before(info);
  });
}

// Must run on the window thread, since the calling thread's id is what the watchdog samples. If no
// monitor can be started it returns early, leaving the panic hook as it was and no watchdog
// running.
void start(const fs::path& data, jvr_crash::protocol::Session note) {
  const auto exe = jvr_platform::current_exe();
  if (!exe) return;
  std::shared_ptr<Reporter> started = Reporter::start(*exe, data);
  if (!started) return;
  started->session(note);
  {
    // Stored before the watchdog starts, because next_monitor() gives up without a session note.
    const std::lock_guard lock(client().mutex);
    client().session = std::move(note);
    client().data = data;
  }
  if (!win32::attach_crash_handler(started))
    log().warn("crash reports: native crashes won't be caught");
  {
    const std::lock_guard lock(client().mutex);
    if (!client().reporter) client().reporter = std::move(started);
  }
  hook_panics();
  // The callback runs on the watchdog's thread, as the window thread is stuck by then. Its own
  // copy of the Reporter is used for the note and the handover.
  start_watchdog(static_cast<std::uint32_t>(::gettid()),
                 [](const jvr_crash::protocol::Freeze& note) {
                   if (const auto r = reporter()) {
                     std::shared_ptr<Reporter> next = next_monitor();
                     r->freeze(note);
                     dump_now();
                     watch_after_freeze(std::move(next), r);
                   }
                 });
  log().info("crash reports on");
}

// The stored note is changed as well as sent, so that a monitor started after a freeze learns the
// renderer too. Before start() the call does nothing.
void renderer(std::string description) {
  const std::lock_guard lock(client().mutex);
  if (!client().reporter || !client().session) return;
  client().session->renderer = std::move(description);
  client().reporter->session(*client().session);
}

void state(std::uint64_t downloads, std::uint64_t running, std::uint64_t queues, float scale) {
  const auto r = reporter();
  if (!r) return;
  r->state({downloads, running, queues, {}, scale});
}

// Wraps the hook in place at the time of the call, which runs last whether or not the panic was
// reported.
void hook_panics() {
  jvr::set_panic_hook([before = jvr::panic_hook()](const jvr::PanicInfo& info) {
    const std::string message =
        info.message.empty() ? "(a panic without a message)" : std::string(info.message);
    const std::string location = jvr::source_place(info.location);
    const std::string thread = jvr::thread_name();
    const std::string backtrace = jvr::backtrace_text();
    log().error("panic: {} at {} ({})", message, location, thread);
    // Flushed before the report and the dump, so that the panic's line is not left waiting in the
    // logger.
    jvr_crash::logs::flush(1s);
    // A prefix match, so a worker named "jvr-runtime-3" counts too. A panic on another thread
    // while closing is still reported.
    const bool shutting_down =
        client().closing.load() && std::string_view(thread).starts_with(kRuntimeThread);
    // The exchange comes last in the condition: a panic with no monitor, or one skipped at
    // shutdown, doesn't use up the single report.
    if (const auto r = reporter(); r && !shutting_down && !client().panicked.exchange(true)) {
      r->panic({message, location, thread, backtrace});
      dump_now();
    }
    if (before) before(info);
  });
}

void dump_now() {
  win32::dump_now();
}

// The flag is set before the note goes out, so that a worker that panics while the runtime is torn
// down isn't reported as a crash.
void clean_exit() {
  client().closing.store(true);
  if (const auto r = reporter()) {
    log().info("closing");
    r->send(jvr_crash::protocol::kClosingNote, "");
    r->ping();
  }
  jvr_crash::logs::flush(1s);
}

// Each word provokes one kind of ending; an unknown word does nothing. "abort" leaves through
// _exit, which runs no destructors or exit handlers, so no closing note is sent. "spin" stalls for
// 12 s, past the watchdog's 8 s, and then recovers, while "freeze" never returns.
void test(std::string_view what) {
  if (what == "panic") jvr::panic("crash test: a panic on purpose");
  if (what == "crash") fault();
  if (what == "abort") ::_exit(7);
  if (what == "spin") crash_test_spin();
  if (what == "freeze") crash_test_freeze();
}

// The monitor that took the dump is told first, and once only, as the exchange clears it. With no
// handover pending the current monitor is told, which is the one that took the dump when no
// replacement could be started. The lock is released before the send.
void answers_again() {
  std::shared_ptr<Reporter> told;
  {
    const std::lock_guard lock(client().mutex);
    told = client().frozen ? std::exchange(client().frozen, nullptr) : client().reporter;
  }
  // A failed send is dropped: the monitor may have gone.
  if (told) told->send(jvr_crash::protocol::kAnswersAgainNote, "");
}

}  // namespace skerrydownloadmanager::crash

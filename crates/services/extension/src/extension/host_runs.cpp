/*
 * Runs the browser host program with one argument on a detached thread and turns its exit state
 * and output into one line of text or an error. At start repair_at_start chooses between
 * registering and mending, while set_up serves the button in the windows. Each finished run, and
 * each fault of a thread, ends in registered_as, which logs the outcome and replaces the text in
 * REGISTER_ERROR. Only set_up touches SETTING_UP and SET_UP_DONE, so the runs at start do not show
 * up in either.
 */
#include "skerrydownloadmanager/extension/host_runs.hpp"

#include "jvr_browser/browsers.hpp"
#include "jvr_browser/host_folders.hpp"
#include "jvr_crash/logs/fault.hpp"
#include "jvr_crash/logs/logs.hpp"
#include "jvr_platform/data_dir.hpp"
#include "jvr_platform/process.hpp"
#include "jvr_platform/run_captured.hpp"
#include "kiln_tasks/thread.hpp"
#include "kiln_text/space.hpp"
#include "kiln_text/utf8.hpp"
#include "registration.hpp"
#include "skerrydownloadmanager/extension/state.hpp"
#include "skerrydownloadmanager/root/offscreen.hpp"

namespace skerrydownloadmanager::extension {

std::atomic<bool> SETTING_UP{false};        // NOLINT: shared with every window that shows it
std::atomic<std::uint64_t> SET_UP_DONE{0};  // NOLINT: as above
LastError REGISTER_ERROR;                   // NOLINT: as above

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

constexpr auto kLimit = 20s;
// The host prints a few lines; more is not an answer worth keeping.
constexpr std::size_t kMaxOutput = 64 * 1024;

spdlog::logger& log() {
  return jvr_crash::logs::logger("skerrydownloadmanager::app");
}

// Text that is not valid UTF-8 is dropped whole. The caller checks the two output streams
// separately, so a bad one does not cost the other.
std::string valid_text(std::string text) {
  return kiln_text::valid_utf8(text) ? std::move(text) : std::string();
}

// The words of each line of the output joined by single spaces, and the lines, each a
// sentence of its own, by semicolons where no stop ends one already.
std::string one_line(std::string_view text) {
  // For example "ok\r\nChrome  done.\nBye" becomes "ok; Chrome done. Bye". The empty line between
  // \r and \n adds nothing, and the full stop makes the semicolon needless.
  std::string out;
  std::size_t at = 0;
  // With at equal to the size, substr still gives a valid empty piece, and end + 1 then ends the
  // loop. Empty text therefore takes one round and returns an empty string.
  while (at <= text.size()) {
    std::size_t end = text.find_first_of("\r\n", at);
    if (end == std::string_view::npos) end = text.size();
    std::string line;
    for (const std::string_view word : kiln_text::unicode_words(text.substr(at, end - at))) {
      if (!line.empty()) line += ' ';
      line += word;
    }
    if (!line.empty()) {
      if (!out.empty()) out += std::string_view(".;:,!?").contains(out.back()) ? " " : "; ";
      out += line;
    }
    at = end + 1;
  }
  return out;
}

// A registration that throws, or gets no thread, has failed with the fault's text.
void fault_registered(const kiln_tasks::Fault& fault) {
  jvr_crash::logs::log_fault(fault);
  registered_as(std::unexpected(std::string(fault.place.name()) + ": " + fault.text()));
}

void register_at_start() {
  kiln_tasks::start_detached("reg-browsers", fault_registered, [] {
    // Starts as a failure because a default HostOutcome would be a success with empty text; both
    // branches below replace it.
    HostOutcome outcome = std::unexpected(std::string());
    if (auto host = host_program()) {
      outcome = run_host(*host, "--register");
    } else {
      outcome = std::unexpected(host.error());
    }
    if (outcome) {
      log().info("browser integration: registered for this user ({})", *outcome);
    } else {
      log().warn("browser integration: could not register: {}", outcome.error());
    }
    registered_as(outcome);
  });
}

void repair_browsers() {
  kiln_tasks::start_detached("repair-browsers", fault_registered, [] {
    bool broken = false;
    // Only a holder that exists but is no longer alive calls for a repair; a browser without one
    // does not count. When nothing is broken the thread ends without a run, and REGISTER_ERROR
    // keeps what it held.
    for (const auto& row : jvr_browser::browsers::host_holders()) {
      const auto& holder = row.effective();
      broken = broken || (holder && !holder->alive());
    }
    if (!broken) return;
    auto host = host_program();
    registered_as(host ? run_host(*host, "--repair") : HostOutcome(std::unexpected(host.error())));
  });
}

}  // namespace

std::expected<fs::path, std::string> host_program() {
  const auto exe = jvr_platform::current_exe();
  if (!exe) return std::unexpected(std::string("the running program's path is unknown"));
  // Only forms the path. Whether a program lies there is first found out when it is run.
  return exe->parent_path() / kHostProgram;
}

HostOutcome run_host_for(const fs::path& program, std::string_view argument,
                         std::chrono::milliseconds limit) {
  auto ran = jvr_platform::run_captured(program, {std::string(argument)}, limit, kMaxOutput);
  if (!ran) return std::unexpected(program.string() + ": " + ran.error());
  std::string output = valid_text(std::move(ran->out));
  // Keeps the last line of one stream apart from the first of the other: "done" and "note" become
  // "done; note", not "donenote".
  output += '\n';
  output += valid_text(std::move(ran->err));
  output = one_line(output);
  const std::string run = program.string() + " " + std::string(argument);
  // Checked before the signal and the exit code, so a run ended for its time reads as no answer,
  // whatever else it may report.
  if (ran->timed_out) {
    log().warn("a program still running after 20s was ended");
    return std::unexpected(run + ": no answer in 20s");
  }
  if (ran->signal) return std::unexpected(run + ": " + jvr_platform::signal_text(*ran->signal));
  // An empty exit_code also differs from 0, so a run without a code counts as failed and is shown
  // as -1. Code 3 with the output "no access" gives "<program> --register: exit code: 3: no
  // access".
  if (ran->exit_code != 0) {
    return std::unexpected(run + ": exit code: " + std::to_string(ran->exit_code.value_or(-1)) +
                           ": " + output);
  }
  return output;
}

HostOutcome run_host(const fs::path& program, std::string_view argument) {
  return run_host_for(program, argument, kLimit);
}

void registered_as(const HostOutcome& outcome) {
  if (outcome) {
    log().info("browser integration set up: {}", *outcome);
  } else {
    log().warn("browser integration not set up: {}", outcome.error());
  }
  // A run at start and one from set_up can finish at the same time on different threads; the later
  // one's text stays.
  std::lock_guard lock(REGISTER_ERROR.lock);
  REGISTER_ERROR.text = outcome ? std::nullopt : std::optional<std::string>(outcome.error());
}

void set_up(tk::RepaintHandle repaint) {
  // exchange returns the old value, so of two calls at once just one goes on. Both ways out of the
  // thread must clear the flag, or no further set-up could start.
  if (SETTING_UP.exchange(true)) return;
  // A set-up that throws, or gets no thread, ends as a failed one.
  auto failed = [repaint](const kiln_tasks::Fault& fault) {
    fault_registered(fault);
    SETTING_UP.store(false, std::memory_order_release);
    SET_UP_DONE.fetch_add(1);
    repaint.request();
  };
  // The failure handler above has already copied the handle, so it can be moved into the thread
  // here.
  kiln_tasks::start_detached("set-up", std::move(failed), [repaint = std::move(repaint)] {
    auto host = host_program();
    registered_as(host ? run_host(*host, "--register")
                       : HostOutcome(std::unexpected(host.error())));
    // The outcome is stored before this, and the count rises only after the flag is cleared. A
    // window that sees the new count therefore finds the error text and the flag up to date, and
    // the repaint comes last to make it look.
    SETTING_UP.store(false, std::memory_order_release);
    SET_UP_DONE.fetch_add(1);
    repaint.request();
  });
}

void repair_at_start() {
  if (jvr_platform::portable_dir()) return;
  if (offscreen()) return;
  // The host is looked for beside this program, so a registration made from here would lead into a
  // folder that is about to vanish.
  if (temporary_copy()) {
    const auto exe = jvr_platform::current_exe();
    log().warn(
        "browser integration: not set up, this copy runs from a temporary folder ({}), deleted "
        "once it quits: extract it to a folder of its own",
        exe ? exe->string() : std::string());
    return;
  }
  if (std::holds_alternative<jvr_browser::browsers::Nothing>(registration())) {
    register_at_start();
  } else {
    repair_browsers();
  }
}

}  // namespace skerrydownloadmanager::extension

/*
 * Each user action starts a named thread, checks that the file still exists, and hands it to the
 * desktop through jvr_platform::Shell. Failures that are reported go through tell(), so these
 * threads never touch the window. A file that would run as a program is not opened but put in a
 * shared, locked queue, which asked_to_run() empties; opening it then takes another call with
 * may_run set. The turn-off command runs on a detached thread and reports through the same
 * notices.
 */
#include "skerrydownloadmanager/dialogs/open_file.hpp"

#include <sys/stat.h>

#include <mutex>

#include "jvr_crash/logs/fault.hpp"
#include "jvr_crash/logs/logs.hpp"
#include "jvr_platform/shell.hpp"
#include "kiln_i18n/bidi.hpp"
#include "kiln_i18n/fill.hpp"
#include "kiln_tasks/thread.hpp"
#include "kiln_text/ascii.hpp"
#include "kiln_text/utf8.hpp"
#include "skerrydownloadmanager/dialogs/tell.hpp"
#include "skerrydownloadmanager/i18n/i18n.hpp"
#include "skerrydownloadmanager/launch/launch.hpp"

namespace skerrydownloadmanager::dialogs {
namespace {

namespace fs = std::filesystem;

spdlog::logger& log() {
  return jvr_crash::logs::logger("skerrydownloadmanager::dialogs");
}

// File names need not be valid UTF-8, so bad bytes are replaced before display. U+2068 starts a
// Unicode isolate, which keeps a name in a right-to-left script from reordering the sentence
// around it.
std::string file_name(const fs::path& file) {
  return kiln_i18n::wrap(U'\u2068', kiln_text::lossy_utf8(file.filename().string()));
}

// lstat looks at the entry itself and doesn't follow a link, so a symbolic link whose target is
// gone still counts as there. Any lstat error counts as gone.
bool file_there(const fs::path& file) {
  struct stat st {};
  return ::lstat(file.c_str(), &st) == 0;
}

// Steps every action shares: a file that is gone is told, never opened.
bool still_there(const fs::path& file, bool moved_away, std::string_view title) {
  if (file_there(file)) return true;
  if (moved_away) {
    tell(std::string(title), moved_away_text(file));
  } else {
    tell(std::string(title),
         kiln_i18n::fill(i18n::t("{file} is no longer where it was saved (moved or deleted). "
                                 "Redownload, in its right-click menu, gets it again."),
                         {{"file", file_name(file)}}));
  }
  return false;
}

void tell_not_opened(const fs::path& file, const std::string& error) {
  tell("Open", kiln_i18n::fill(i18n::t("{file} could not be opened: {error}"),
                               {{"file", file_name(file)}, {"error", error}}));
}

struct ToRun {
  std::mutex lock;
  std::vector<fs::path> files;
};
// Created on first use, which C++ makes safe even when two threads get here at once, and shared by
// every later call.
ToRun& to_run() {
  static ToRun waiting;
  return waiting;
}

}  // namespace

std::string moved_away_text(const fs::path& file) {
  return kiln_i18n::fill(
      i18n::t("{file} was moved elsewhere by dragging it out of Download complete, and JVR "
              "couldn't learn where. Look for it where you dropped it."),
      {{"file", file_name(file)}});
}

std::string runs_as_program_text(const fs::path& file) {
  return kiln_i18n::fill(
      i18n::t("{file} is a program or a script: opening it runs it. Open it anyway?"),
      {{"file", file_name(file)}});
}

// The order matters: a missing file is told before anything else is asked, and the program check
// comes before the open, because opening such a file would already run it. With may_run set the
// check is skipped.
Opened open_download_now(const fs::path& file, bool moved_away, bool may_run) {
  if (!still_there(file, moved_away, "Open")) return Opened::failed;
  if (!may_run && jvr_platform::runs_as_program(file)) return Opened::asks;
  if (const auto started = jvr_platform::Shell{}.open(file); !started) {
    tell_not_opened(file, started.error().message);
    return Opened::failed;
  }
  return Opened::opened;
}

void open_download(fs::path file, bool moved_away, bool may_run) {
  // The path is moved into the task, which owns it after this call has returned.
  launch::spawn("open file", [file = std::move(file), moved_away, may_run] {
    if (open_download_now(file, moved_away, may_run) != Opened::asks) return;
    auto& waiting = to_run();
    // Locked only after the open attempt is over, so a slow open doesn't hold up asked_to_run().
    const std::lock_guard lock(waiting.lock);
    waiting.files.push_back(file);
  });
}

std::vector<fs::path> asked_to_run() {
  auto& waiting = to_run();
  const std::lock_guard lock(waiting.lock);
  // Swaps in an empty list under the lock, so each waiting file is handed out once.
  return std::exchange(waiting.files, {});
}

void open_download_with(fs::path file, bool moved_away) {
  launch::spawn("open with", [file = std::move(file), moved_away] {
    if (!still_there(file, moved_away, "Open")) return;
    // Without a portal the bus answers "service unknown", which reads as a network error.
    if (!can_open_with()) {
      tell_not_opened(file, std::string(i18n::t("No desktop portal offers a choice of programs")));
      return;
    }
    const auto answer = jvr_platform::Shell{}.open_with(file);
    if (answer) return;  // started, or the user cancelled the chooser
    log().warn("open with: the chooser failed, {}", answer.error().message);
    tell_not_opened(file, answer.error().message);
  });
}

bool can_open_with() {
  return jvr_platform::Shell{}.can_choose();
}

void show_download_in_folder(fs::path file, bool moved_away) {
  launch::spawn("show in folder", [file = std::move(file), moved_away] {
    // Unlike the other actions, this one has a fallback: a file that is gone but wasn't dragged
    // away has the folder it was saved in opened instead.
    if (!file_there(file)) {
      if (moved_away) {
        tell("Open folder", moved_away_text(file));
        return;
      }
      // With an error code, is_directory returns false on failure instead of throwing on this
      // thread.
      std::error_code ec;
      if (fs::is_directory(file.parent_path(), ec))
        (void)jvr_platform::Shell{}.open(file.parent_path());
      return;
    }
    jvr_platform::Shell{}.show_in_folder(file);
  });
}

void tell_turn_off_failed(const std::string& error) {
  tell("Turn off computer",
       kiln_i18n::fill(i18n::t("The computer could not be turned off: {error}"),
                       {{"error", error}}));
}

void run_or_tell(std::vector<std::string> argv) {
  // A turn-off that throws, or gets no thread, failed and says so.
  auto failed = [](const kiln_tasks::Fault& fault) {
    jvr_crash::logs::log_fault(fault);
    tell_turn_off_failed(fault.text());
  };
  kiln_tasks::start_detached("turn off", std::move(failed), [argv = std::move(argv)] {
    const auto ran = jvr_platform::run_captured(argv);
    // No result means the command could not be run at all; a command that ran and failed is judged
    // by its status below.
    if (!ran) return tell_turn_off_failed(ran.error().message);
    if (ran->status == 0) return;
    // Kept in a variable of its own because said is only a view into it.
    const std::string err = kiln_text::lossy_utf8(ran->err);
    const std::string_view said = kiln_text::trim_ascii(err);
    // The command's own words are preferred: status 1 with "denied" and a newline on its error
    // output tells "denied", and with blank output tells "exit code: 1".
    tell_turn_off_failed(said.empty() ? "exit code: " + std::to_string(ran->status)
                                      : std::string(said));
  });
}

}  // namespace skerrydownloadmanager::dialogs

/*
 * Lets a download's file be dragged into another program and finds out where a move took it.
 * drag_file_out claims the one drag allowed at a time and starts a thread, which watches the
 * likely folders, runs the drag, marks its end and then follows the file. A place found, or the
 * news that it can't be learnt, goes to report_dragged_out. The drag state is shared between that
 * thread and the windows, which ask dragging_out() before they act on keys.
 */
#include "skerrydownloadmanager/dialogs/drag_out.hpp"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <mutex>
#include <optional>
#include <thread>

#include "jvr_crash/logs/fault.hpp"
#include "jvr_crash/logs/logs.hpp"
#include "jvr_platform/drag_out.hpp"
#include "jvr_platform/known_folders.hpp"
#include "kiln_tasks/thread.hpp"
#include "skerrydownloadmanager/dialogs/complete.hpp"
#include "skerrydownloadmanager/trash/trash.hpp"

namespace skerrydownloadmanager::dialogs {
namespace {

namespace fs = std::filesystem;
namespace follow = jvr_platform::drag_follow;
using Clock = std::chrono::steady_clock;

// The longest one read of the watch waits, and the pause between passes when there is no watch.
constexpr auto kFollowPass = std::chrono::milliseconds(250);
constexpr auto kAfterDrag = std::chrono::milliseconds(500);

// Claimed by the exchange in drag_file_out and released in drag_ended. Every way out of a drag has
// to pass through drag_ended, or no further drag could start.
std::atomic<bool> g_dragging{false};
std::mutex g_ended_lock;
std::optional<Clock::time_point> g_ended;  // under g_ended_lock

spdlog::logger& drag_log() {
  return jvr_crash::logs::logger("skerrydownloadmanager::dialogs");
}

// The table is indexed by the enum's own value, so Effect must keep the order copy, move, link
// from zero. A move is logged as "Some(2)".
std::string optional_effect(std::optional<follow::Effect> e) {
  if (!e) return "None";
  constexpr int kValues[] = {1, 2, 4};  // copy, move, link
  return "Some(" + std::to_string(kValues[static_cast<int>(*e)]) + ")";
}

void drag_ended() {
  {
    // The time is written before the flag is cleared. The other way round, dragging_out() could
    // find the flag down and the time still missing or old, and answer false right at the end of a
    // drag.
    std::lock_guard lock(g_ended_lock);
    g_ended = Clock::now();
  }
  g_dragging.store(false);
}

// Where the dropped file went, pass by pass, until the feed or the file's absence says.
std::optional<DraggedOut> follow_move(const fs::path& file, jvr_platform::drag_out::Watch& watch,
                                      std::optional<follow::Effect> effect,
                                      std::span<const std::string> trash) {
  const auto start = Clock::now();
  std::optional<Clock::time_point> gone_since;
  std::vector<follow::Event> events;
  for (;;) {
    const auto read = watch.read(int(kFollowPass.count()));
    // Events pile up over the passes and seen_of gets the whole list each time, so a move needn't
    // be reported within a single read.
    events.insert(events.end(), read.begin(), read.end());
    if (!watch.watching()) std::this_thread::sleep_for(kFollowPass);
    const auto seen = follow::seen_of(events);
    // The feed is consulted before the file's absence, so a place that is known wins over "not
    // learnt".
    if (const auto found = follow::followed(file.string(), seen, trash)) {
      drag_log().info("drag out: the file was moved");
      if (std::holds_alternative<follow::NotLearnt>(*found)) return DraggedOut{NotLearnt{}};
      return DraggedOut{std::get<fs::path>(*found)};
    }
    std::error_code ec;
    // symlink_status looks at the link itself, so a link with a missing target still counts as
    // present. So does a file whose status can't be read for another reason, since only not_found
    // means gone.
    const bool present = fs::symlink_status(file, ec).type() != fs::file_type::not_found;
    const auto now = Clock::now();
    if (present)
      gone_since.reset();
    else if (!gone_since)
      gone_since = now;
    // Both times are in seconds. If the file vanishes 1 second after the start and this pass comes
    // at 1.5, they are 1.5 and 0.5. A file that turns up again starts the second count afresh.
    const follow::Pass pass{
        effect, present, std::chrono::duration<double>(now - start).count(),
        gone_since ? std::chrono::duration<double>(now - *gone_since).count() : 0};
    switch (follow::next(pass)) {
      case follow::Next::stop:
        return std::nullopt;
      case follow::Next::not_learnt:
        drag_log().info("drag out: the file was moved where the desktop didn't say");
        return DraggedOut{NotLearnt{}};
      case follow::Next::wait:
        break;
    }
  }
}

}  // namespace

std::vector<fs::path> follow_folders(std::span<const fs::path> watched) {
  using jvr_platform::KnownFolder;
  std::vector<fs::path> out(watched.begin(), watched.end());
  for (const KnownFolder k : {KnownFolder::Desktop, KnownFolder::Downloads, KnownFolder::Documents})
    if (const auto f = jvr_platform::known_folder(k)) out.push_back(*f);
  if (const auto trash = trash::home_trash()) out.push_back(*trash / "files");
  // unique drops only neighbours that are equal, so the sort has to come first. A watched folder
  // that is also Downloads then appears once.
  std::ranges::sort(out);
  out.erase(std::unique(out.begin(), out.end()), out.end());
  return out;
}

void drag_file_out(tk::Ui& window, std::uint64_t id, const fs::path& file,
                   std::span<const fs::path> watched) {
  // exchange returns the former value: a second drag leaves here without touching the state of the
  // one under way.
  if (g_dragging.exchange(true)) return;
  std::error_code ec;
  if (!fs::exists(file, ec)) {
    drag_ended();
    return;
  }
  // The press that began the drag holds the pointer; the drag's connection takes it over.
  window.command(tk::cmd::ReleasePointer{});
  std::vector<fs::path> folders = follow_folders(watched);
  // The file's own folder is watched too, since that is where a move first shows.
  folders.push_back(file.parent_path());
  std::vector<std::string> trash;
  if (const auto t = trash::home_trash()) trash.push_back((*t / "files").string());
  // The handle is read here, on the window's side. The thread may outlive window, file and
  // watched, so it works on the copies that [=] takes.
  const std::uintptr_t owner = window.info().native_handle;
  const tk::RepaintHandle repaint = window.context().repaint_handle();
  // A drag that throws, or gets no thread, has ended.
  auto failed = [repaint](const kiln_tasks::Fault& fault) {
    jvr_crash::logs::log_fault(fault);
    drag_ended();
    repaint.request();
  };
  kiln_tasks::start_detached("drag out", std::move(failed), [=] {
    // Started before the drop, so that what the drop does reaches it.
    jvr_platform::drag_out::Watch watch(folders);
    if (!watch.watching())
      drag_log().warn("drag out: the folders can't be watched: a move isn't followed");
    const auto dropped = jvr_platform::drag_out::drag(
        owner, file, [id] { drag_log().info("drag out: download {} is being dragged", id); });
    // The drag counts as ended before the file is followed, so another one can start while the
    // passes below still run.
    drag_ended();
    repaint.request();
    if (!dropped) {
      drag_log().warn("drag out: {}", dropped.error());
      return;
    }
    // An error was dealt with above; an empty value here means that the drag ended without a drop,
    // so there is nothing to follow.
    if (!*dropped) return;
    const auto effect = (*dropped)->effect;
    drag_log().info("drag out: dropped, effect {}, performed None, logical None",
                    optional_effect(effect));
    if (auto where = follow_move(file, watch, effect, trash)) {
      report_dragged_out({id, file, std::move(*where)});
      repaint.request();
    }
  });
}

bool dragging_out() {
  if (g_dragging.load()) return true;
  std::lock_guard lock(g_ended_lock);
  return g_ended && Clock::now() - *g_ended < kAfterDrag;
}

}  // namespace skerrydownloadmanager::dialogs

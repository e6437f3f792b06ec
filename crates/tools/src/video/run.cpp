// One yt-dlp download run: the process in the job's slot, its marker lines read into the
// progress record, and a watcher that follows a merge's output file.
#include <unistd.h>

#include <atomic>
#include <thread>

#include "jvr_crash/logs/fault.hpp"
#include "jvr_tools/commands.hpp"
#include "jvr_tools/video_run.hpp"
#include "kiln_tasks/thread.hpp"
#include "kiln_text/space.hpp"
#include "kiln_text/utf8.hpp"

namespace jvr_tools::video {
namespace {

using namespace std::chrono_literals;

// A longer line is cut to this many bytes and its remainder dropped, so output without line feeds
// can't grow the buffer without end.
constexpr std::size_t kLongestLine = 1024 * 1024;

// Shared by the reading thread, which sets the path, and the watcher, which polls it. get()
// returns a copy, so the lock isn't held during file access.
struct Watched {
  std::mutex lock;
  std::optional<std::filesystem::path> path;
  std::atomic<bool> done{false};

  std::optional<std::filesystem::path> get() {
    std::lock_guard hold(lock);
    return path;
  }
  void set(std::optional<std::filesystem::path> to) {
    std::lock_guard hold(lock);
    path = std::move(to);
  }
};

// The file may not exist yet when the path is set; an error just waits for the next tick. The size
// is read before the progress lock is taken, so a slow disk doesn't hold up other users of the
// record.
void watch_merge(Watched& watched, Locked& progress) {
  while (!watched.done.load()) {
    std::this_thread::sleep_for(250ms);
    const auto path = watched.get();
    if (!path) continue;
    std::error_code ec;
    const auto size = std::filesystem::file_size(*path, ec);
    if (ec) continue;
    std::lock_guard hold(progress.lock);
    merge_step(progress.value, size);
  }
}

// Works on the thread that called run(), so ran and the meter's own fields need no lock. The meter
// may be null, and progress lines are then ignored.
struct Reader {
  Locked& progress;
  Meter* meter;
  Watched& watched;
  Ran& ran;

  void line(std::string raw) {
    while (!raw.empty() && (raw.back() == '\r' || raw.back() == '\n'))
      raw.pop_back();
    if (raw.size() < 5 || raw[4] != ' ') return;
    const std::string_view marker = std::string_view(raw).substr(0, 4);
    if (marker != "JVRF" && marker != "JVRQ" && marker != "JVRP" && marker != "JVRM") return;
    // The marker is plain ASCII, so replacing invalid bytes leaves the first five in place and the
    // payload still starts at 5.
    const std::string text = kiln_text::lossy_utf8(raw);
    const std::string payload(kiln_text::trim_unicode(std::string_view(text).substr(5)));
    // A saved file ends the merge: the watch is dropped before finishing goes back to Idle.
    if (marker == "JVRF") {
      ran.saved = std::filesystem::path(payload);
      watched.set(std::nullopt);
      std::lock_guard hold(progress.lock);
      progress.value.finishing.value = Finishing::Idle{};
    } else if (marker == "JVRQ") {
      if (meter) meter->announced = payload.empty() ? std::nullopt : std::optional(payload);
      ran.chosen = payload;
    } else if (marker == "JVRP") {
      if (!meter) return;
      std::lock_guard hold(progress.lock);
      meter->line(payload, progress.value);
    } else if (ran.chosen && several_streams(*ran.chosen)) {
      watched.set(merge_output(std::filesystem::path(payload)));
      std::lock_guard hold(progress.lock);
      progress.value.finishing.value = Finishing::Watching{};
    }
  }

  void read_all(int fd) {
    std::string partial;
    char buffer[8192];
    while (true) {
      const ssize_t got = ::read(fd, buffer, sizeof buffer);
      if (got < 0 && errno == EINTR) continue;
      if (got <= 0) break;
      std::string_view chunk(buffer, static_cast<std::size_t>(got));
      // A chunk can hold several lines or a piece of one. "ab\ncd" completes a line with "ab" and
      // leaves "cd" in partial for the next read.
      while (!chunk.empty()) {
        const auto feed = chunk.find('\n');
        const auto part = chunk.substr(0, feed);
        if (partial.size() < kLongestLine)
          partial.append(part.substr(0, kLongestLine - partial.size()));
        if (feed == std::string_view::npos) break;
        line(std::exchange(partial, {}));
        chunk.remove_prefix(feed + 1);
      }
    }
    if (!partial.empty()) line(std::move(partial));
  }
};

bool stopped(Locked& progress) {
  std::lock_guard hold(progress.lock);
  return progress.value.state.is<State::Stopped>();
}

}  // namespace

// Gives RunStopped, an error text if the child couldn't be started, or a Ran with what the lines
// and the exit told.
RunResult run(const std::filesystem::path& program, const proc::Args& args,
              const std::filesystem::path& info, Locked& progress, Slot& process, Meter* meter) {
  jvr_platform::UniqueFd out;
  {
    std::lock_guard slot(process.lock);
    if (stopped(progress)) return RunStopped{};
    auto command = proc::ytdlp_info(program, args, info);
    if (!command) return command.error().message();
    auto spawned = proc::spawn(std::move(*command), "yt-dlp");
    if (!spawned) return spawned.error().message();
    // The pipe is taken out before the child goes into the slot, so it can be read without the
    // process lock and stop() can kill the child meanwhile.
    out = spawned->child().take_stdout();
    process.process.emplace(std::move(*spawned));
  }
  {
    std::lock_guard hold(progress.lock);
    progress.value.finishing.value = Finishing::Idle{};
  }
  Ran ran;
  Watched watched;
  {
    // Without the watch the merge shows no progress; the fault is logged.
    const std::jthread watcher = kiln_tasks::start_thread("merge watch", jvr_crash::logs::log_fault,
                                                          [&] { watch_merge(watched, progress); });
    Reader reader{progress, meter, watched, ran};
    if (out) reader.read_all(out.get());
    // Must be set before the block ends: the jthread joins there, and watch_merge loops until it
    // sees this.
    watched.done.store(true);
  }
  // End of output isn't yet the exit, so the child is polled. The lock is let go between polls,
  // which leaves stop() and end() a chance to take it; end() may also have emptied the slot.
  while (true) {
    {
      std::lock_guard slot(process.lock);
      if (!process.process) {
        ran.status = std::unexpected(std::string("yt-dlp is gone"));
        break;
      }
      const auto ended = process.process->child().try_wait();
      if (!ended) {
        ran.status = std::unexpected(ended.error().message());
        break;
      }
      if (*ended) {
        ran.status = **ended;
        break;
      }
    }
    std::this_thread::sleep_for(100ms);
  }
  std::this_thread::sleep_for(50ms);
  {
    std::lock_guard hold(progress.lock);
    // A child killed by stop() would otherwise look like a failed download.
    if (progress.value.state.is<State::Stopped>()) return RunStopped{};
  }
  {
    std::lock_guard slot(process.lock);
    if (!process.process) {
      ran.message = "yt-dlp stopped";
    } else {
      ran.warnings = process.process->warnings();
      ran.message = process.process->failure().message();
    }
  }
  // Still set when a merge was announced but no saved file followed.
  ran.unfinished = watched.get();
  return ran;
}

}  // namespace jvr_tools::video

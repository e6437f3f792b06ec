// The gallery job's thread: gallery-dl lists the files and the engine fetches those not on
// disk yet, then gallery-dl runs for real, saves what is still missing and says what it saw.
#include <unistd.h>

#include <asio/use_future.hpp>
#include <cassert>
#include <chrono>
#include <future>
#include <thread>

#include "gallery/listing.hpp"
#include "gallery/run.hpp"
#include "jvr_crash/logs/fault.hpp"
#include "jvr_engine/rt/runtime.hpp"
#include "jvr_tools/commands.hpp"
#include "jvr_tools/piece_download.hpp"
#include "kiln_tasks/spawn.hpp"
#include "kiln_text/utf8.hpp"

namespace jvr_tools::gallery {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

// each_line has already cut the newline, so what this usually takes off is a carriage return:
// "/g/a.jpg\r" becomes "/g/a.jpg".
std::string trimmed_end(std::string text) {
  while (!text.empty() && (text.back() == '\r' || text.back() == '\n'))
    text.pop_back();
  return text;
}

// Takes shared.lock itself, so callers here call it without holding that lock.
bool stopped(const Shared& shared) {
  std::lock_guard hold(shared.lock);
  return shared.value.state.is<video::State::Stopped>();
}

// Paths past kMostFiles are dropped silently; the totals shown to the user are counted apart from
// the lists.
void push_capped(std::vector<fs::path>& list, const fs::path& path) {
  if (list.size() < kMostFiles) list.push_back(path);
}

// A future's value must have a default; the piece download's end has none.
asio::awaitable<std::optional<pieces::Ended>> piece_task(pieces::Job job) {
  co_return co_await pieces::download(std::move(job));
}

// Runs gallery-dl's listing to its end and returns the listed files not on disk yet. An empty
// result covers a stop, a failed start and nothing missing alike, and the caller then leaves the
// work to gallery-dl's own run.
std::vector<std::pair<jvr_engine::url::Url, fs::path>> listed_files(RunInput& input) {
  std::vector<std::pair<jvr_engine::url::Url, fs::path>> listed;
  jvr_platform::UniqueFd out;
  {
    // The stop check, the spawn and the hand-over to the slot share one hold of the lock, so
    // whoever takes it next finds either no process started or the running one. The shared lock is
    // taken inside the slot lock, and that order must stay the same everywhere.
    std::lock_guard slot(input.process->lock);
    if (stopped(*input.shared)) return listed;
    auto command = proc::gallery_dl(input.program, input.listing, input.page);
    auto spawned = command ? proc::spawn(std::move(*command), "gallery-dl")
                           : proc::Result<proc::Spawned>(std::unexpected(command.error()));
    if (!spawned) {
      video::note(*input.shared,
                  "gallery-dl couldn't list the files: " + spawned.error().message());
      return listed;
    }
    // With the pipe's end taken out, the long read below needs no lock and the process in the slot
    // stays reachable meanwhile.
    out = spawned->child().take_stdout();
    input.process->process.emplace(std::move(*spawned));
  }
  if (out) {
    listed = listed_in(out.get(), input.folder);
  }
  std::string why;
  {
    std::optional<proc::Spawned> ended;
    {
      std::lock_guard slot(input.process->lock);
      // An empty slot means the process was taken away during the read, so the listing may be cut
      // short and is dropped.
      if (!input.process->process) return {};
      ended = std::exchange(input.process->process, std::nullopt);
    }
    while (true) {
      // An error from the wait ends the loop just as an exit does; a good result with no code in
      // it means the process still runs.
      const auto code = ended->child().try_wait();
      if (!code || *code) break;
      std::this_thread::sleep_for(100ms);
    }
    ended->settle();
    why = ended->failure().message();
  }
  std::vector<std::pair<jvr_engine::url::Url, fs::path>> missing;
  for (auto& file : listed) {
    std::error_code ec;
    // The link itself is looked at, not its target, so a dangling symbolic link counts as there
    // and is not fetched over. A path whose status can't be read counts as missing.
    if (!fs::exists(fs::symlink_status(file.second, ec))) missing.push_back(file);
  }
  video::note(*input.shared, "gallery-dl listed " + std::to_string(listed.size()) + " files (" +
                                 std::to_string(listed.size() - missing.size()) +
                                 " already there)");
  if (listed.empty()) video::note(*input.shared, "gallery-dl listed no files: " + why);
  return missing;
}

// Fetches the missing files with the engine while this thread mirrors its progress into the shared
// value. Nothing here fails the job: what the engine doesn't save is left for gallery-dl.
void engine_stage(RunInput& input) {
  const auto missing = listed_files(input);
  if (missing.empty() || stopped(*input.shared)) return;
  ByEngine& plan = *input.engine;
  std::vector<std::pair<std::string, std::string>> pairs{{"User-Agent", plan.agent},
                                                         {"Referer", input.page}};
  pieces::Job job;
  std::vector<fs::path> paths;
  // Pieces and paths are filled in step, so the two lists have the same length and order.
  for (const auto& [address, path] : missing) {
    job.pieces.push_back(pieces::Piece{address, std::nullopt, std::nullopt});
    paths.push_back(path);
  }
  job.target.value = pieces::Target::Files{paths, input.folder};
  job.headers = streams::header_map(pairs);
  job.options = plan.engine.options;
  job.options.user_agent = plan.agent;
  job.options.auto_agent = false;
  job.limiter = input.current->limiter();
  std::stop_source token;
  job.cancel = token.get_token();
  auto shared = std::make_shared<pieces::Shared>();
  job.shared = shared;
  job.relist = []() -> std::variant<std::vector<pieces::Piece>, std::string> {
    return std::string("a gallery's files are listed once");
  };
  // The stop source is registered before the task starts and cleared once it has ended, so a stop
  // made through it reaches the download at any time between.
  input.current->set_pieces(token);
  auto& runtime = *plan.engine.runtime;
  // Waiting for the runtime from one of its own workers would wait for ever.
  assert(!runtime.context().get_executor().running_in_this_thread());
  auto task = kiln_tasks::spawn_to(asio::make_strand(runtime.context()), piece_task(std::move(job)),
                                   asio::use_future);
  // Call with input.shared->lock held, since it appends to the shared notes.
  auto move_notes = [&] {
    for (auto& text : shared->take_notes())
      input.shared->value.notes.emplace_back(std::chrono::system_clock::now(), std::move(text));
  };
  bool asked = false;
  while (task.wait_for(200ms) != std::future_status::ready) {
    // One hold covers notes, speed, bytes and view, so a reader never sees half an update.
    std::lock_guard hold(input.shared->lock);
    move_notes();
    auto rows = shared->connections();
    double speed = 0;
    for (const auto& row : rows)
      speed += static_cast<double>(row.speed);
    input.shared->value.speed = speed;
    input.shared->value.done = shared->downloaded();
    streams::View view;
    view.conns = std::move(rows);
    // The early return on an empty list is what makes front() valid here.
    view.address = missing.front().first;
    input.shared->value.view = std::move(view);
    // A stop of the job is passed on once, within about 200 ms, and the loop still waits for the
    // task to end before the paths are checked.
    if (input.shared->value.state.is<video::State::Stopped>() && !asked) {
      asked = true;
      token.request_stop();
    }
  }
  try {
    // The result itself is unused, because the check of the disk below decides what was saved;
    // get() is called so that an exception surfaces.
    task.get();
  } catch (...) {
    // The files saved stay; gallery-dl fetches what is missing.
    jvr_crash::logs::log_fault({"gallery pieces", kiln_tasks::Fault::Kind::Threw,
                                kiln_tasks::what_of(std::current_exception())});
  }
  input.current->set_pieces(std::nullopt);
  std::lock_guard hold(input.shared->lock);
  // Picks up the notes written after the last poll.
  move_notes();
  std::uint64_t saved = 0;
  for (const auto& path : paths) {
    std::error_code ec;
    // Links are not followed, so only a regular file at the path itself counts as saved.
    if (!fs::is_regular_file(fs::symlink_status(path, ec))) continue;
    ++saved;
    push_capped(input.shared->saved_files, path);
  }
  input.shared->engine_saved = saved;
  input.shared->value.done = shared->downloaded();
  input.shared->value.speed = 0;
  input.shared->value.view.reset();
}

// Reads gallery-dl's output until the pipe closes. "# /g/a.jpg" is a file already there,
// "/g/b.jpg" one just saved, and a line that gives no absolute path is skipped.
void read_download(int fd, Shared& shared) {
  const auto start = Clock::now();
  each_line(fd, [&](const std::string& raw) {
    const std::string line = trimmed_end(raw);
    const bool already = line.starts_with("# ");
    const fs::path path(already ? line.substr(2) : line);
    if (!path.is_absolute()) return;
    std::lock_guard hold(shared.lock);
    if (already) {
      ++shared.already;
      // Files the engine saved come back as already there, and the list keeps each path from such
      // lines once. The count above still rises for every line.
      if (shared.seen_files.size() < kMostFiles &&
          std::ranges::find(shared.seen_files, path) == shared.seen_files.end())
        shared.seen_files.push_back(path);
    } else {
      ++shared.saved;
      std::error_code ec;
      const auto size = fs::file_size(path, ec);
      // A file whose size can't be read adds no bytes but still counts as saved.
      shared.value.done += ec ? 0 : size;
      push_capped(shared.saved_files, path);
      push_capped(shared.seen_files, path);
    }
    // The floor of half a second tames the first figures: 1,000,000 bytes after 0.1 s show as
    // 2,000,000 a second, not 10,000,000.
    const double seconds =
        std::max(std::chrono::duration<double>(Clock::now() - start).count(), 0.5);
    shared.value.speed = static_cast<double>(shared.value.done) / seconds;
  });
}

// Waits for gallery-dl to exit, hands the saved files to on_file and sets the job's final state.
void finish(RunInput& input) {
  std::string why;
  bool succeeded = false;
  while (true) {
    {
      std::lock_guard slot(input.process->lock);
      // Someone else emptied the slot, so the final state is not set here.
      if (!input.process->process) return;
      const auto code = input.process->process->child().try_wait();
      if (!code) {
        why = code.error().message();
        break;
      }
      if (*code) {
        std::this_thread::sleep_for(50ms);
        input.process->process->settle();
        why = input.process->process->failure().message();
        succeeded = **code == 0;
        break;
      }
    }
    // Sleeps outside the slot lock, so others can get at the process between two looks.
    std::this_thread::sleep_for(100ms);
  }
  {
    std::lock_guard slot(input.process->lock);
    input.process->process.reset();
  }
  if (input.on_file) {
    std::vector<fs::path> files;
    {
      std::lock_guard hold(input.shared->lock);
      // The callback gets its files from a copy, so it runs with no lock held.
      files = input.shared->saved_files;
    }
    for (const auto& file : files) {
      std::error_code ec;
      if (fs::is_regular_file(file, ec)) input.on_file(file);
    }
  }
  Shared& s = *input.shared;
  std::lock_guard hold(s.lock);
  s.value.speed = 0;
  const auto now = std::chrono::system_clock::now();
  if (s.engine_saved > 0) {
    // gallery-dl counts the engine's files as already there: 10 reported and 8 by the engine
    // leaves 2. With fewer reported than the engine saved, the answer is 0 and the unsigned
    // subtraction can't wrap.
    const std::uint64_t there = s.already > s.engine_saved ? s.already - s.engine_saved : 0;
    s.value.notes.emplace_back(now, "JVR saved " + std::to_string(s.engine_saved) +
                                        " files, gallery-dl " + std::to_string(s.saved) + " (" +
                                        std::to_string(there) + " already there)");
  } else {
    s.value.notes.emplace_back(now, "gallery-dl saved " + std::to_string(s.saved) + " files (" +
                                        std::to_string(s.already) + " already there)");
  }
  if (succeeded) {
    // A failed exit still ends as Done when at least one file was saved or already there, with the
    // reason kept as a note. Only a run with neither ends as Failed.
    s.value.state.value = video::State::Done{input.folder};
  } else if (s.saved + s.already > 0) {
    s.value.notes.emplace_back(now, "Some files failed: " + why);
    s.value.state.value = video::State::Done{input.folder};
  } else {
    s.value.state.value = video::State::Failed{why};
  }
}

}  // namespace

// The engine goes first so that gallery-dl's run finds its files on disk and passes over them.
// Without an engine, gallery-dl does it all.
void run(RunInput& input) {
  if (input.engine) {
    engine_stage(input);
    if (stopped(*input.shared)) return;
  }
  // The engine's part is over from here, and by_helper is set before gallery-dl starts.
  input.engine.reset();
  input.by_helper->store(true);
  jvr_platform::UniqueFd out;
  {
    std::lock_guard slot(input.process->lock);
    if (stopped(*input.shared)) return;
    auto command = proc::gallery_dl(input.program, input.download, input.page);
    auto spawned = command ? proc::spawn(std::move(*command), "gallery-dl")
                           : proc::Result<proc::Spawned>(std::unexpected(command.error()));
    if (!spawned) {
      // Nested inside the slot lock, the same order as in stopped() above.
      std::lock_guard hold(input.shared->lock);
      input.shared->value.state.value = video::State::Failed{spawned.error().message()};
      return;
    }
    out = spawned->child().take_stdout();
    input.process->process.emplace(std::move(*spawned));
  }
  if (out) read_download(out.get(), *input.shared);
  finish(input);
}

}  // namespace jvr_tools::gallery

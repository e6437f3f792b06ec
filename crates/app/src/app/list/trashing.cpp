/*
 * Deletes the files of rows that leave the list, on a worker when a post function was given and
 * otherwise on the calling thread. hand_over queues the rows and starts a drain, which takes them
 * one at a time; progress and take_ended let the window poll the run, while settle and finish
 * block until work is done. All shared state lives in Core under its mutex, which is released
 * while files are being deleted. A run is over when done equals total.
 */
#include "skerrydownloadmanager/app/trashing.hpp"

#include <algorithm>
#include <condition_variable>
#include <cstdlib>
#include <deque>
#include <mutex>
#include <system_error>
#include <thread>

#include "app/core/app_log.hpp"
#include "jvr_engine/naming/destination.hpp"
#include "jvr_engine/state/resume_state.hpp"
#include "skerrydownloadmanager/trash/trash.hpp"

namespace skerrydownloadmanager::app {
namespace {

namespace fs = std::filesystem;

// JVR_TEST_TRASH_GATE, in a test build: no file goes while the file it names exists, so that a
// check sees the work under way whatever the speed of its disk.
void wait_at_test_gate() {
#ifdef JVR_TEST_HOOKS
  const char* gate = std::getenv("JVR_TEST_TRASH_GATE");
  // An empty variable counts as unset.
  if (gate == nullptr || *gate == '\0') return;
  std::error_code ec;
  while (fs::exists(gate, ec))
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
#endif
}

// The rows of one hand_over share a single claims object, which lives until the last of their jobs
// is gone.
struct Job {
  Leaving row;
  std::shared_ptr<const VideoClaims> claims;
};

}  // namespace

// Held by shared_ptr, so a posted drain can outlive the Trashing that posted it.
struct Trashing::Core {
  mutable std::mutex mutex;
  std::condition_variable ended;
  std::deque<Job> queued;
  std::vector<fs::path> running;  // the targets of the jobs taken off the queue, not yet done
  std::size_t done = 0;
  std::size_t total = 0;
  std::chrono::steady_clock::time_point since;
  Ended results;
  bool results_due = false;

  // The files of one row: its helper's leftovers, its resume state and part file, then the
  // finished file itself. Only the finished file's outcome is told.
  static void take(const Job& job, trash::Bins& bins, Ended& out) {
    const Leaving& row = job.row;
    std::error_code ignored;
    if (row.video && job.claims)
      for (const fs::path& file :
           video_leftovers(*job.claims, row.video->first, row.dest, row.video->second, false))
        fs::remove(file, ignored);
    // Without own_place nothing at dest is touched, neither the state nor the part file nor the
    // finished one.
    if (!row.own_place) return;
    fs::remove(jvr_engine::state::state_path(row.dest), ignored);
    fs::remove(jvr_engine::naming::part_path(row.dest), ignored);
    if (!row.with_file) return;
    // Three outcomes: an error goes to kept, a plain deletion to for_good, and a file that reached
    // a trash is not reported.
    const auto gone = bins.discard(row.dest);
    if (!gone) {
      log().warn("delete: {} could not be deleted: {}", row.dest.string(), gone.error().message());
      out.kept.emplace_back(row.name, gone.error().message());
    } else if (*gone == trash::Gone::Deleted) {
      log().warn("delete: no trash takes {}: deleted", row.dest.string());
      out.for_good.push_back(row.name);
    }
  }

  // Takes queued rows until none is left; the trashes found hold for the whole run.
  void drain() {
    trash::Bins bins;
    std::unique_lock lock(mutex);
    while (!queued.empty()) {
      Job job = std::move(queued.front());
      queued.pop_front();
      // Entered under the same lock that took the job off the queue, so settle finds a drained row
      // in one of the two places and never in neither.
      running.push_back(job.row.dest);
      lock.unlock();
      wait_at_test_gate();
      Ended one;
      take(job, bins, one);
      lock.lock();
      // Leaves running before note() wakes the waiters, whose conditions look at running.
      running.erase(std::ranges::find(running, job.row.dest));
      note(std::move(one));
    }
  }

  // The caller must hold the mutex. Each job counts as done whether its file went or not, or the
  // run would never end.
  void note(Ended one) {
    for (std::string& name : one.for_good)
      results.for_good.push_back(std::move(name));
    for (auto& kept : one.kept)
      results.kept.push_back(std::move(kept));
    ++done;
    ended.notify_all();
  }
};

Trashing::Trashing(Post post) : post_(std::move(post)), core_(std::make_shared<Core>()) {}

void Trashing::hand_over(std::vector<Leaving> rows, std::shared_ptr<const VideoClaims> claims) {
  if (rows.empty()) return;
  {
    std::scoped_lock lock(core_->mutex);
    // An idle object starts a new run with fresh counts and clock; otherwise the rows join the
    // current run. At 3 of 5 done, four more rows make it 3 of 9.
    if (core_->done == core_->total) {
      core_->done = core_->total = 0;
      core_->since = std::chrono::steady_clock::now();
    }
    core_->total += rows.size();
    core_->results_due = true;
    for (Leaving& row : rows)
      core_->queued.push_back(Job{std::move(row), claims});
  }
  if (!post_) {
    core_->drain();
    return;
  }
  // The lambda copies the pointer to Core and does not capture this. A drain that finds the queue
  // already emptied by another simply ends.
  post_([core = core_] { core->drain(); });
}

std::optional<Trashing::Progress> Trashing::progress() const {
  std::scoped_lock lock(core_->mutex);
  if (core_->done == core_->total) return std::nullopt;
  return Progress{core_->done, core_->total, core_->since};
}

std::optional<Trashing::Ended> Trashing::take_ended() {
  std::scoped_lock lock(core_->mutex);
  // Results are given out once, and only when the whole run is over.
  if (!core_->results_due || core_->done != core_->total) return std::nullopt;
  core_->results_due = false;
  return std::exchange(core_->results, Ended{});
}

// On return no job that was queued or running for dest at the call is left. Queued ones are pulled
// out and done on this thread; one already running is waited for.
void Trashing::settle(const fs::path& dest) {
  std::unique_lock lock(core_->mutex);
  std::vector<Job> due;
  for (auto at = core_->queued.begin(); at != core_->queued.end();) {
    if (at->row.dest != dest) {
      ++at;
      continue;
    }
    due.push_back(std::move(*at));
    at = core_->queued.erase(at);
  }
  core_->ended.wait(
      lock, [&] { return std::ranges::find(core_->running, dest) == core_->running.end(); });
  lock.unlock();
  trash::Bins bins;
  for (const Job& job : due) {
    Ended one;
    Core::take(job, bins, one);
    std::scoped_lock noted(core_->mutex);
    core_->note(std::move(one));
  }
}

// Helps empty the queue on the calling thread, then waits for jobs that other drains had already
// taken.
void Trashing::finish() {
  core_->drain();
  std::unique_lock lock(core_->mutex);
  core_->ended.wait(lock, [&] { return core_->running.empty(); });
}

}  // namespace skerrydownloadmanager::app

#pragma once
// What a download run and its handle share: the progress copy user interfaces read, the plan of
// segments, the run's own limiter and the counters the connections keep. Readers of the progress
// copy alone include snapshot.hpp.

#include <atomic>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <mutex>
#include <optional>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include "jvr_engine/download/error.hpp"
#include "jvr_engine/download/run_log.hpp"
#include "jvr_engine/download/snapshot.hpp"
#include "jvr_engine/limiter/limiter.hpp"
#include "jvr_engine/planner/planner.hpp"
#include "jvr_engine/server/seen.hpp"
#include "jvr_engine/url/url.hpp"
#include "jvr_engine/verify/run_progress.hpp"

namespace jvr_engine::download {

// The windowed sample of a run's total rate.
struct RateSample {
  std::optional<std::chrono::steady_clock::time_point> at;
  std::uint64_t received_then = 0;
  std::uint64_t best_rate = 0;
};

// Shared by the handle, the run task, its workers, its saver and the writers' blocking tasks.
// The progress and planner locks are held for one short step each, never together and never
// across a wait.
class Shared final : public RunLog, public verify::RunProgress {
 public:
  explicit Shared(url::Url url);

  limiter::Limiter limiter;

  // The best speed one request reached, raised only.
  std::uint64_t best_speed() const { return best_speed_.load(std::memory_order_relaxed); }
  void raise_best_speed(std::uint64_t speed);
  // Bytes taken from the network by all connections.
  std::uint64_t received() const { return received_.load(std::memory_order_relaxed); }
  void add_received(std::uint64_t bytes) { received_.fetch_add(bytes, std::memory_order_relaxed); }
  // Bytes in writers' buffers, not yet on disk.
  std::uint64_t unwritten() const { return unwritten_.load(); }
  void hold_unwritten(std::uint64_t bytes) { unwritten_.fetch_add(bytes); }
  void release_unwritten(std::uint64_t bytes) { unwritten_.fetch_sub(bytes); }

  // The run's rate sample with its lock held while the pair lives.
  std::pair<std::unique_lock<std::mutex>, RateSample&> lock_rate();
  std::uint64_t best_rate();
  // When a connection last waited for the disk.
  std::optional<std::chrono::steady_clock::time_point> last_wait();
  void set_last_wait(std::optional<std::chrono::steady_clock::time_point> at);

  // Appends an event, dropping the oldest beyond kMaxEvents.
  void event(std::string text) override;
  void set_state(RunState state);
  // The run's end: the file at `path`, or the failure worded as `text`.
  void completed(std::filesystem::path path);
  void failed(Error error, std::string text);
  // The state file a finished run left for its caller to remove (keep_state_at_end).
  void kept_state(std::filesystem::path path);
  // The transfer begins: resumable when ranges work, not known yet with a known size, else not.
  void downloading(std::filesystem::path path, std::optional<std::uint64_t> size, bool ranges);
  // Runs change on the row of worker `id`, appending {Connecting, 0, 0, id} when missing.
  template <class F>
  void conn(std::uint32_t id, F&& change) {
    std::lock_guard lock(progress_lock_);
    change(row(id));
  }
  // ConnView::finish on every row.
  void every_byte_in() override;
  // Any other change of the progress copy, under its lock.
  template <class F>
  auto with_progress(F&& change) {
    std::lock_guard lock(progress_lock_);
    return change(progress_);
  }

  // Runs change on the planner; a missing planner is a fault of the program.
  template <class F>
  auto with_planner(F&& change) {
    std::lock_guard lock(planner_lock_);
    return change(planner_or_die());
  }
  // Replaces (or, with none, takes away) the planner.
  void set_planner(std::optional<planner::Planner> planner);
  bool has_planner();

  // The server record once an answer set it.
  std::optional<server::ServerSeen> server() const;
  // Sets the record when none is set yet; gives the one that holds.
  server::ServerSeen set_server(server::ServerSeen seen);
  // The record, made when there is none.
  server::ServerSeen server_record();

  // The copy user interfaces read; never waits for the network or the disk.
  Snapshot snapshot();

  // What the first request and the checksum step report through.
  void retrying(std::uint32_t number, const Error& error) override;
  void verifying() override;
  // Bytes checksummed so far.
  std::atomic<std::uint64_t>& hashed() override { return hashed_; }

 private:
  ConnView& row(std::uint32_t id);
  // Every change of the run's state passes here, under the progress lock.
  void enter(RunState state);
  planner::Planner& planner_or_die();

  std::atomic<std::uint64_t> hashed_{0};
  std::atomic<std::uint64_t> best_speed_{0};
  std::atomic<std::uint64_t> received_{0};
  std::atomic<std::uint64_t> unwritten_{0};
  std::mutex rate_lock_;
  RateSample rate_sample_;
  std::mutex wait_lock_;
  std::optional<std::chrono::steady_clock::time_point> last_wait_;
  std::mutex progress_lock_;
  Snapshot progress_;
  std::mutex planner_lock_;
  std::optional<planner::Planner> planner_;
  mutable std::mutex server_lock_;
  std::optional<server::ServerSeen> server_;
};

}  // namespace jvr_engine::download

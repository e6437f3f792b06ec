/*
 * Holds what one download shows of itself: the run reports its states, errors, events and
 * connection rows here, and snapshot() copies them out for a reader. Progress, rate sample, last
 * wait, planner and server record have a mutex each, and snapshot() takes the ones it needs one
 * after another, so its parts may differ by a moment. enter(), row() and planner_or_die() take no
 * lock themselves: their caller must hold the matching one.
 */
#include "jvr_engine/download/shared.hpp"

#include <algorithm>
#include <cstdio>
#include <cstdlib>

#include "jvr_crash/logs/logs.hpp"

namespace jvr_engine::download {

namespace {

// A fault of the program, not of a download: the run cannot go on meaningfully.
[[noreturn]] void fault(const char* what) {
  std::fprintf(stderr, "%s\n", what);
  std::abort();
}

}  // namespace

Shared::Shared(url::Url url) {
  progress_.url = std::move(url);
}

void Shared::event(std::string text) {
  std::lock_guard lock(progress_lock_);
  auto& events = progress_.events;
  // Read before the oldest event is dropped, so the numbers keep rising: after event 7 comes 8,
  // whatever has left the front.
  const std::uint64_t number = events.empty() ? 1 : events.back().number + 1;
  if (events.size() >= Snapshot::kMaxEvents) events.erase(events.begin());
  events.push_back(Event{std::move(text), number, std::chrono::system_clock::now()});
}

// Needs the caller's progress_lock_: the old state is read and the new one stored as one step.
// Entering the same state again logs nothing.
void Shared::enter(RunState state) {
  const RunState was = progress_.state;
  progress_.state = state;
  // The host only: an address may carry a login or a token.
  spdlog::logger& log = jvr_crash::logs::logger("jvr_engine::download");
  if (was != state && log.should_log(spdlog::level::debug)) {
    log.debug("run state: {} -> {} for {}", run_state_name(was), run_state_name(state),
              progress_.url.host());
  }
}

void Shared::set_state(RunState state) {
  std::lock_guard lock(progress_lock_);
  enter(state);
}

// Path and state change under one lock, so that no snapshot is Complete with the earlier path.
void Shared::completed(std::filesystem::path path) {
  std::lock_guard lock(progress_lock_);
  progress_.path = std::move(path);
  enter(RunState::Complete);
}

void Shared::kept_state(std::filesystem::path path) {
  std::lock_guard lock(progress_lock_);
  progress_.kept_state = std::move(path);
}

void Shared::failed(Error error, std::string text) {
  std::lock_guard lock(progress_lock_);
  progress_.error_text = std::move(text);
  progress_.error = std::move(error);
  enter(RunState::Failed);
}

void Shared::raise_best_speed(std::uint64_t speed) {
  std::uint64_t best = best_speed_.load(std::memory_order_relaxed);
  // A failed exchange reloads `best`, so the loop ends once another thread has stored more. With
  // 100 stored and 150 offered, a rival's 200 makes the exchange fail, `best` becomes 200 and 150
  // is dropped.
  while (speed > best &&
         !best_speed_.compare_exchange_weak(best, speed, std::memory_order_relaxed)) {
  }
}

// The reference may be used only while the returned lock is held, so the caller keeps the whole
// pair.
std::pair<std::unique_lock<std::mutex>, RateSample&> Shared::lock_rate() {
  return {std::unique_lock(rate_lock_), rate_sample_};
}

std::uint64_t Shared::best_rate() {
  std::lock_guard lock(rate_lock_);
  return rate_sample_.best_rate;
}

std::optional<std::chrono::steady_clock::time_point> Shared::last_wait() {
  std::lock_guard lock(wait_lock_);
  return last_wait_;
}

void Shared::set_last_wait(std::optional<std::chrono::steady_clock::time_point> at) {
  std::lock_guard lock(wait_lock_);
  last_wait_ = at;
}

void Shared::downloading(std::filesystem::path path, std::optional<std::uint64_t> size,
                         bool ranges) {
  std::lock_guard lock(progress_lock_);
  enter(RunState::Downloading);
  progress_.path = std::move(path);
  progress_.size = size;
  // Without ranges, a known size leaves the question open for Ctx::learn_ranges to settle; without
  // a size either, the answer is No.
  progress_.resumable = ranges ? Resumable::Yes : (size ? Resumable::NotKnown : Resumable::No);
}

// Adds the row on first use. The reference points into a vector, so it must not outlive the lock
// or the adding of another row.
ConnView& Shared::row(std::uint32_t id) {
  auto& rows = progress_.conns;
  auto it = std::ranges::find(rows, id, &ConnView::id);
  if (it != rows.end()) return *it;
  rows.push_back(ConnView{ConnStatus{}, 0, 0, id});
  return rows.back();
}

void Shared::every_byte_in() {
  std::lock_guard lock(progress_lock_);
  for (ConnView& row : progress_.conns)
    row.finish();
}

planner::Planner& Shared::planner_or_die() {
  if (!planner_) fault("planner exists while workers run");
  return *planner_;
}

void Shared::set_planner(std::optional<planner::Planner> planner) {
  std::lock_guard lock(planner_lock_);
  planner_ = std::move(planner);
}

bool Shared::has_planner() {
  std::lock_guard lock(planner_lock_);
  return planner_.has_value();
}

std::optional<server::ServerSeen> Shared::server() const {
  std::lock_guard lock(server_lock_);
  return server_;
}

// The first record stays: a later caller gets that one back and its own is dropped.
server::ServerSeen Shared::set_server(server::ServerSeen seen) {
  std::lock_guard lock(server_lock_);
  if (!server_) server_ = std::move(seen);
  return *server_;
}

server::ServerSeen Shared::server_record() {
  std::lock_guard lock(server_lock_);
  if (!server_) server_.emplace();
  return *server_;
}

void Shared::retrying(std::uint32_t number, const Error& error) {
  conn(number, [&](ConnView& row) { row.status.value = ConnStatus::Retrying{error}; });
}

void Shared::verifying() {
  set_state(RunState::Verifying);
}

Snapshot Shared::snapshot() {
  Snapshot copy;
  {
    std::lock_guard lock(progress_lock_);
    copy = progress_;
  }
  auto seen = server();
  copy.server = seen ? seen->get() : std::nullopt;
  {
    std::lock_guard lock(planner_lock_);
    if (planner_) {
      std::uint64_t on_disk = 0;
      copy.segments.clear();
      copy.segments.reserve(planner_->segments().size());
      for (const planner::Segment& s : planner_->segments()) {
        on_disk += s.done - s.start;
        copy.segments.push_back(SegmentView{s.start, s.done, s.end});
      }
      // Segments hold positions in the file, so each contributes done - start. Segments 0 to 100
      // done up to 40 and 100 to 200 done up to 130, with 5 bytes unwritten, give 40 + 30 + 5 =
      // 75. Without a planner the count stored in progress_ stands.
      copy.downloaded = unwritten_.load(std::memory_order_relaxed) + on_disk;
    }
  }
  // An unknown or zero size leaves the fraction as it was and avoids a division by zero; 50 bytes
  // hashed of 200 give 0.25.
  if (copy.state == RunState::Verifying && copy.size && *copy.size != 0) {
    const double done = static_cast<double>(hashed_.load(std::memory_order_relaxed));
    copy.fraction = std::min(done / static_cast<double>(*copy.size), 1.0);
  }
  return copy;
}

}  // namespace jvr_engine::download

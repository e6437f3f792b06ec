#pragma once
// The division of one file into contiguous segments and their hand-out to connection workers.
// Pure bookkeeping: no I/O, no waiting; the caller serialises every call under one mutex.

#include <chrono>
#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <vector>

namespace jvr_engine::planner {

using Clock = std::chrono::steady_clock;

struct Segment {
  std::optional<std::uint32_t> owner;  // none: free
  std::optional<Clock::time_point> assigned_at;
  std::uint64_t start = 0;
  std::uint64_t done = 0;     // bytes before this are on disk
  std::uint64_t claimed = 0;  // bytes before this are reserved by the owner's stream
  std::uint64_t end = 0;      // one past the last byte
  bool got_data = false;      // the owner claimed bytes since it was assigned

  std::uint64_t unclaimed() const { return end - claimed; }
  bool finished() const { return done == end; }
  bool fully_claimed() const { return claimed == end; }

  bool operator==(const Segment&) const = default;
};

// What a worker is given to fetch.
struct Assignment {
  std::optional<std::uint32_t> taken_from;  // the previous owner of a taken-over segment
  std::uint64_t from = 0;
  std::uint64_t to = 0;
  std::uint64_t already = 0;  // bytes of the segment already on disk

  bool operator==(const Assignment&) const = default;
};

// The most segments a plan holds: a split past it is not made, and a saved plan with more is
// refused. Real runs stay far below it (halving splits give a few thousand at most).
inline constexpr std::size_t kMaxSegments = 65'536;

// A segment as the resume state file keeps it; `cursor` is its done position.
struct SavedSegment {
  std::uint64_t start = 0;
  std::uint64_t cursor = 0;
  std::uint64_t end = 0;

  bool operator==(const SavedSegment&) const = default;
};

class Planner {
 public:
  // One free segment over the whole file (none for an empty file).
  Planner(std::uint64_t size, std::uint64_t min_piece);

  // Rebuilds the plan of a stopped download; fails with "segments do not cover the file" unless
  // the saved segments tile [0, size) with every cursor inside its segment.
  static std::expected<Planner, std::string> resume(const std::vector<SavedSegment>& saved,
                                                    std::uint64_t size, std::uint64_t min_piece);

  void set_preempt_after(Clock::duration wait) { preempt_after_ = wait; }
  Clock::duration preempt_after() const { return preempt_after_; }
  std::uint64_t min_piece() const { return min_piece_; }
  std::uint64_t size() const { return size_; }
  const std::vector<Segment>& segments() const { return segments_; }

  bool is_complete() const;
  std::uint32_t active_workers() const;
  std::uint32_t receiving_workers() const;
  std::uint64_t downloaded() const;
  std::vector<SavedSegment> save() const;

  // Gives the worker its next piece of work. `has_stream`: its previous request ended exactly
  // at `pos`, so continuing there (or taking over a stalled segment there) saves a seek.
  std::optional<Assignment> assign(std::uint32_t worker, bool has_stream, std::uint64_t pos,
                                   Clock::time_point now = Clock::now());
  // Reserves up to n bytes at `pos`; none when the worker no longer owns a segment whose
  // claimed position is `pos` (it lost it to a take-over or a split and must ask again).
  std::optional<std::uint64_t> claim(std::uint32_t worker, std::uint64_t pos, std::uint64_t n);
  // True when the worker's segment ends at or before `pos`. A worker without a segment gets
  // false and learns of the loss from its next claim.
  bool segment_ends_by(std::uint32_t worker, std::uint64_t pos) const;
  // Grows the worker's segment over the next one when nothing of that one is claimed yet.
  bool absorb_next(std::uint32_t worker);
  // Records bytes on disk up to `pos`; gives the segment's end when that finished it.
  std::optional<std::uint64_t> commit(std::uint32_t worker, std::uint64_t pos);
  void release(std::uint32_t worker);
  bool holds(std::uint32_t worker) const;
  // For a server without ranges: worker 0's first segment becomes the whole file, never split.
  bool make_single();

 private:
  Planner() = default;

  Segment* own(std::uint32_t worker);
  const Segment* own(std::uint32_t worker) const;
  Assignment give(Segment& segment, std::uint32_t worker, std::optional<std::uint32_t> taken_from,
                  Clock::time_point now);
  std::optional<Assignment> split(std::uint32_t worker, Clock::time_point now);

  std::vector<Segment> segments_;
  Clock::duration preempt_after_{};
  std::uint64_t size_ = 0;
  std::uint64_t min_piece_ = 1;
};

}  // namespace jvr_engine::planner

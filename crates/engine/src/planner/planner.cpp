/*
 * Divides a file of known size into contiguous segments and decides which worker fetches which
 * bytes. Each segment keeps start <= done <= claimed <= end: claim moves claimed ahead, commit
 * lets done follow, and release drops the gap between them. assign hands out free segments first,
 * then silent ones, and only then has split cut the widest in two, so segments_ stays in file
 * order without gaps. A worker owns at most one segment and is looked up by it. Nothing here
 * locks, so calls on one planner must not overlap.
 */
#include "jvr_engine/planner/planner.hpp"

#include <algorithm>
#include <limits>
#include <string>
#include <utility>

namespace jvr_engine::planner {
namespace {

using namespace std::chrono_literals;

// Split points fall on page multiples so that writes of neighbouring segments stay aligned.
constexpr std::uint64_t kAlign = 4096;
// How long a segment's owner may stay silent in a resumed plan before assign lets another worker's
// stream take the segment.
constexpr Clock::duration kResumedPreempt = 20ms;

}  // namespace

// A min_piece of 0 becomes 1, so split, which needs half >= min_piece, can't cut an empty piece. A
// size of 0 leaves no segments, and is_complete then holds at once.
Planner::Planner(std::uint64_t size, std::uint64_t min_piece)
    : size_(size), min_piece_(std::max<std::uint64_t>(min_piece, 1)) {
  if (size > 0) segments_.push_back(Segment{.start = 0, .done = 0, .claimed = 0, .end = size});
}

// Accepts only non-empty segments in file order that run from 0 to size without gaps: 0-100 and
// 100-250 fit a size of 250, but 0-100 and 120-250 fail at the second. An empty list fits only a
// size of 0.
std::expected<Planner, std::string> Planner::resume(const std::vector<SavedSegment>& saved,
                                                    std::uint64_t size, std::uint64_t min_piece) {
  if (saved.size() > kMaxSegments) {
    return std::unexpected("more than " + std::to_string(kMaxSegments) + " segments");
  }
  std::uint64_t expected_start = 0;
  for (const auto& s : saved) {
    if (s.start != expected_start || s.cursor < s.start || s.cursor > s.end || s.end <= s.start) {
      return std::unexpected(std::string("segments do not cover the file"));
    }
    expected_start = s.end;
  }
  if (expected_start != size) return std::unexpected(std::string("segments do not cover the file"));

  Planner p;
  p.size_ = size;
  p.min_piece_ = std::max<std::uint64_t>(min_piece, 1);
  p.preempt_after_ = kResumedPreempt;
  p.segments_.reserve(saved.size());
  for (const auto& s : saved) {
    p.segments_.push_back(
        Segment{.start = s.start, .done = s.cursor, .claimed = s.cursor, .end = s.end});
  }
  return p;
}

bool Planner::is_complete() const {
  return std::ranges::all_of(segments_, [](const Segment& s) { return s.finished(); });
}

std::uint32_t Planner::active_workers() const {
  return static_cast<std::uint32_t>(
      std::ranges::count_if(segments_, [](const Segment& s) { return s.owner.has_value(); }));
}

std::uint32_t Planner::receiving_workers() const {
  return static_cast<std::uint32_t>(std::ranges::count_if(
      segments_, [](const Segment& s) { return s.owner.has_value() && s.got_data; }));
}

std::uint64_t Planner::downloaded() const {
  std::uint64_t sum = 0;
  for (const auto& s : segments_)
    sum += s.done - s.start;
  return sum;
}

// Stores done, not claimed, as the cursor: bytes claimed but not yet committed are fetched again
// after a resume.
std::vector<SavedSegment> Planner::save() const {
  std::vector<SavedSegment> out;
  out.reserve(segments_.size());
  for (const auto& s : segments_)
    out.push_back(SavedSegment{s.start, s.done, s.end});
  return out;
}

Segment* Planner::own(std::uint32_t worker) {
  auto it = std::ranges::find(segments_, std::optional<std::uint32_t>(worker), &Segment::owner);
  return it == segments_.end() ? nullptr : &*it;
}

const Segment* Planner::own(std::uint32_t worker) const {
  auto it = std::ranges::find(segments_, std::optional<std::uint32_t>(worker), &Segment::owner);
  return it == segments_.end() ? nullptr : &*it;
}

Assignment Planner::give(Segment& segment, std::uint32_t worker,
                         std::optional<std::uint32_t> taken_from, Clock::time_point now) {
  segment.owner = worker;
  segment.got_data = false;
  segment.assigned_at = now;
  segment.claimed = segment.done;
  return Assignment{taken_from, segment.done, segment.end, segment.done - segment.start};
}

std::optional<Assignment> Planner::assign(std::uint32_t worker, bool has_stream, std::uint64_t pos,
                                          Clock::time_point now) {
  // Must come first: it frees the worker's old segment, which may then be handed straight back,
  // and keeps a worker from owning two.
  release(worker);

  auto free_open = [](const Segment& s) { return !s.owner && !s.fully_claimed(); };
  if (has_stream) {
    for (auto& s : segments_) {
      if (free_open(s) && s.start == pos) return give(s, worker, std::nullopt, now);
    }
  }
  for (auto& s : segments_) {
    if (free_open(s)) return give(s, worker, std::nullopt, now);
  }
  // A worker whose open stream stands at a segment's start may take it from an owner that has
  // claimed nothing since it was assigned, once preempt_after_ has passed. The old owner's next
  // claim then finds no segment and returns nullopt.
  if (has_stream) {
    for (auto& s : segments_) {
      if (s.start != pos || !s.owner || s.got_data || s.fully_claimed()) continue;
      if (s.assigned_at && now - *s.assigned_at < preempt_after_) continue;
      return give(s, worker, s.owner, now);
    }
  }
  return split(worker, now);
}

std::optional<Assignment> Planner::split(std::uint32_t worker, Clock::time_point now) {
  if (segments_.empty() || segments_.size() >= kMaxSegments) return std::nullopt;
  auto widest = segments_.begin();
  for (auto it = segments_.begin(); it != segments_.end(); ++it) {
    if (it->unclaimed() > widest->unclaimed()) widest = it;
  }
  const std::uint64_t half = widest->unclaimed() / 2;
  if (half < min_piece_) return std::nullopt;
  // Rounding down can leave the left part below min_piece; the exact middle is used then. With
  // claimed 1000, 8000 unclaimed and min_piece 4000, the middle 5000 rounds to 4096, which is
  // below 1000 + 4000, so the cut stays at 5000.
  std::uint64_t point = (widest->claimed + half) / kAlign * kAlign;
  if (point < widest->claimed + min_piece_) point = widest->claimed + half;

  const std::uint64_t old_end = widest->end;
  // Shortened before the insert, which may move the vector's storage and invalidates widest.
  // Inserting right behind it keeps the file order that absorb_next and save rely on.
  widest->end = point;
  segments_.insert(widest + 1, Segment{.owner = worker,
                                       .assigned_at = now,
                                       .start = point,
                                       .done = point,
                                       .claimed = point,
                                       .end = old_end,
                                       .got_data = false});
  return Assignment{std::nullopt, point, old_end, 0};
}

// Reserves up to n bytes at pos and returns how many the worker may write. The count is smaller
// than n when the segment ends sooner, perhaps because split moved its end; nullopt means that the
// worker lost the segment or pos isn't where its last claim stopped.
std::optional<std::uint64_t> Planner::claim(std::uint32_t worker, std::uint64_t pos,
                                            std::uint64_t n) {
  Segment* s = own(worker);
  if (s == nullptr || s->claimed != pos) return std::nullopt;
  const std::uint64_t take = std::min(n, s->end - pos);
  s->claimed += take;
  if (take > 0) s->got_data = true;
  return take;
}

bool Planner::segment_ends_by(std::uint32_t worker, std::uint64_t pos) const {
  const Segment* s = own(worker);
  return s != nullptr && s->end <= pos;
}

// Lets a worker run on into the following segment, provided nothing there has been claimed. That
// segment may already have an owner, who loses it with the erase.
bool Planner::absorb_next(std::uint32_t worker) {
  auto it = std::ranges::find(segments_, std::optional<std::uint32_t>(worker), &Segment::owner);
  if (it == segments_.end()) return false;
  auto next = it + 1;
  if (next == segments_.end() || next->claimed > next->start || next->start != it->end) {
    return false;
  }
  it->end = next->end;
  segments_.erase(next);
  return true;
}

// Clamping keeps done from going back or passing claimed: with done 100 and claimed 300, a pos of
// 50 leaves 100 and a pos of 500 gives 300. Only reaching the end returns a value, and the worker
// is then without a segment.
std::optional<std::uint64_t> Planner::commit(std::uint32_t worker, std::uint64_t pos) {
  Segment* s = own(worker);
  if (s == nullptr) return std::nullopt;
  s->done = std::clamp(pos, s->done, s->claimed);
  if (s->done != s->end) return std::nullopt;
  s->owner.reset();
  s->got_data = false;
  return s->end;
}

void Planner::release(std::uint32_t worker) {
  Segment* s = own(worker);
  if (s == nullptr) return;
  s->owner.reset();
  s->claimed = s->done;
  s->got_data = false;
}

bool Planner::holds(std::uint32_t worker) const {
  return own(worker) != nullptr;
}

// Falls back to one segment for worker 0, refused if another segment has committed bytes, since
// these would be lost. Other owners are dropped with their segments.
bool Planner::make_single() {
  if (segments_.empty() || segments_.front().owner != std::optional<std::uint32_t>(0)) {
    return false;
  }
  const bool others_empty = std::all_of(segments_.begin() + 1, segments_.end(),
                                        [](const Segment& s) { return s.done <= s.start; });
  if (!others_empty) return false;
  segments_.resize(1);
  segments_.front().end = size_;
  // No half can reach this value, so split never cuts again.
  min_piece_ = std::numeric_limits<std::uint64_t>::max();
  return true;
}

}  // namespace jvr_engine::planner

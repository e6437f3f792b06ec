/*
 * Checks how Planner shares out a file's bytes among numbered workers and how it takes up a saved
 * plan. A worker gets a range from assign, reserves bytes in order with claim and reports written
 * ones with commit, while release, absorb_next and make_single change who holds what. Times are
 * passed in as arguments, so nothing here sleeps. A table drives the assignment rules and short
 * sequences pin the results of the other calls. A seeded random run then mixes these calls, and
 * after each step checks that the segments still tile the file and that no written byte was lost.
 */
#include "jvr_engine/planner/planner.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <limits>
#include <optional>
#include <random>
#include <string>
#include <utility>
#include <vector>

namespace jvr_engine::planner {
namespace {

using namespace std::chrono_literals;

// Three times 4096, the step split points are rounded down to, so a split of exactly twice this
// size needs no rounding.
constexpr std::uint64_t kMinPiece = 12288;
// A fixed origin for the instants given to assign; only the differences between them matter.
const Clock::time_point t0{};

// Cannot use ASSERT because it returns a value. A refused plan is therefore recorded as a failure
// and replaced by a fresh Planner, so that the calling test still has an object to run on.
Planner resumed(const std::vector<SavedSegment>& saved, std::uint64_t size,
                std::uint64_t min_piece = kMinPiece) {
  auto p = Planner::resume(saved, size, min_piece);
  EXPECT_TRUE(p) << p.error();
  return p ? std::move(*p) : Planner(size, min_piece);
}

// Prints each segment as start, done, claimed, end and owner, with "-" for a free one, for use in
// failure messages.
std::string show(const Planner& p) {
  std::string out;
  for (const auto& s : p.segments()) {
    out += "[" + std::to_string(s.start) + " " + std::to_string(s.done) + " " +
           std::to_string(s.claimed) + " " + std::to_string(s.end) + " owner " +
           (s.owner ? std::to_string(*s.owner) : "-") + "]";
  }
  return out;
}

TEST(Planner, AssignsSplitsAndTakesOverAsItsRulesSay) {
  struct Case {
    const char* name;
    std::function<Planner()> make;
    std::function<void(Planner&)> before;  // at t0
    std::uint32_t worker;
    bool has_stream;
    std::uint64_t pos;
    Clock::duration at;  // after t0
    // Holds the worker it was taken from, the first byte to fetch, the end, and how far that first
    // byte lies past the segment's start. No value means assign had nothing to give.
    std::optional<Assignment> expected;
  };
  const std::vector<Case> cases = {
      {"a fresh plan gives the whole file", [] { return Planner(100000, kMinPiece); },
       [](Planner&) {}, 0, false, 0, 0ms, Assignment{std::nullopt, 0, 100000, 0}},
      {"a second worker splits at a multiple of 4096", [] { return Planner(100000, kMinPiece); },
       [](Planner& p) { p.assign(0, false, 0, t0); }, 1, false, 0, 0ms,
       Assignment{std::nullopt, 49152, 100000, 0}},
      {"the sum is rounded, not half alone", [] { return Planner(110000, kMinPiece); },
       [](Planner& p) {
         // Of 110000 bytes 10000 get claimed, so half of the rest is 50000 and the sum 60000
         // rounds down to 57344. Rounding the half alone would give 49152 + 10000 = 59152.
         p.assign(0, false, 0, t0);
         p.claim(0, 0, 10000);
       },
       1, false, 0, 0ms, Assignment{std::nullopt, 57344, 110000, 0}},
      {"rounding that leaves less than min_piece uses the midpoint",
       [] { return Planner(16000, 5000); },
       [](Planner& p) {
         // The 12000 bytes left unclaimed are at least twice 5000, so a split is due, and the
         // midpoint 10000 leaves 6000 on each side.
         p.assign(0, false, 0, t0);
         p.claim(0, 0, 4000);  // half 6000, 10000 rounds to 8192 < 4000 + 5000
       },
       1, false, 0, 0ms, Assignment{std::nullopt, 10000, 16000, 0}},
      {"fewer than twice min_piece unclaimed is never split",
       [] { return Planner(2 * kMinPiece - 1, kMinPiece); },
       [](Planner& p) { p.assign(0, false, 0, t0); }, 1, false, 0, 0ms, std::nullopt},
      {"exactly twice min_piece is split", [] { return Planner(2 * kMinPiece, kMinPiece); },
       [](Planner& p) { p.assign(0, false, 0, t0); }, 1, false, 0, 0ms,
       Assignment{std::nullopt, kMinPiece, 2 * kMinPiece, 0}},
      {"of two equal segments the earlier is split",
       [] {
         // A saved segment is start, cursor, end. Both have 50000 bytes to go; half of the first
         // is 25000, rounded down to 24576.
         return resumed({{0, 0, 50000}, {50000, 50000, 100000}}, 100000);
       },
       [](Planner& p) {
         p.assign(0, false, 0, t0);
         p.assign(1, false, 0, t0);
       },
       2, false, 0, 0ms, Assignment{std::nullopt, 24576, 50000, 0}},
      {"the widest segment is split, not the first",
       [] {
         // The second has 60000 bytes unclaimed against 40000, so it is split at 40000 + 30000 =
         // 70000, rounded down to 69632.
         return resumed({{0, 0, 40000}, {40000, 40000, 100000}}, 100000);
       },
       [](Planner& p) {
         p.assign(0, false, 0, t0);
         p.assign(1, false, 0, t0);
       },
       2, false, 0, 0ms, Assignment{std::nullopt, 69632, 100000, 0}},
      {"a resumed segment starts at its cursor",
       [] {
         return resumed({{0, 30000, 100000}}, 100000);
       },
       [](Planner&) {}, 0, false, 0, 0ms, Assignment{std::nullopt, 30000, 100000, 30000}},
      {"a stream continues where it ended",
       [] {
         // All three segments are free, yet the stream position 60000 picks the third, whose
         // cursor it matches.
         return resumed({{0, 0, 30000}, {30000, 30000, 60000}, {60000, 60000, 100000}}, 100000);
       },
       [](Planner&) {}, 0, true, 60000, 0ms, Assignment{std::nullopt, 60000, 100000, 0}},
      {"without a stream the first free segment is taken",
       [] {
         // The same plan and position as above, but has_stream is false, so the position is
         // ignored.
         return resumed({{0, 0, 30000}, {30000, 30000, 60000}, {60000, 60000, 100000}}, 100000);
       },
       [](Planner&) {}, 0, false, 60000, 0ms, Assignment{std::nullopt, 0, 30000, 0}},
      {"the worker's own segment is released first, its claims dropped",
       [] { return Planner(100000, kMinPiece); },
       [](Planner& p) {
         // Worker 0 asks again while holding 0..100000. Its claim falls back from 5000 to the
         // committed 2000, so the 3000 bytes in between are handed out again.
         p.assign(0, false, 0, t0);
         p.claim(0, 0, 5000);
         p.commit(0, 2000);
       },
       0, false, 0, 0ms, Assignment{std::nullopt, 2000, 100000, 2000}},
      {"a stalled segment is taken over after preempt_after",
       [] {
         // The first segment is already complete, so worker 0 gets the second and claims nothing.
         // At exactly 20ms the wait counts as long enough, and worker 1's stream stands at that
         // segment's cursor.
         return resumed({{0, 40000, 40000}, {40000, 40000, 100000}}, 100000);
       },
       [](Planner& p) { p.assign(0, false, 0, t0); }, 1, true, 40000, 20ms,
       Assignment{0u, 40000, 100000, 0}},
      {"not before preempt_after: it is split instead",
       [] {
         // One millisecond short of the limit, the 60000 unclaimed bytes are split as for any
         // other worker.
         return resumed({{0, 40000, 40000}, {40000, 40000, 100000}}, 100000);
       },
       [](Planner& p) { p.assign(0, false, 0, t0); }, 1, true, 40000, 19ms,
       Assignment{std::nullopt, 69632, 100000, 0}},
      {"not by a worker whose stream ended elsewhere",
       [] {
         return resumed({{0, 40000, 40000}, {40000, 40000, 100000}}, 100000);
       },
       [](Planner& p) { p.assign(0, false, 0, t0); }, 1, true, 40001, 1s,
       Assignment{std::nullopt, 69632, 100000, 0}},
      {"not by a worker without a stream",
       [] {
         return resumed({{0, 40000, 40000}, {40000, 40000, 100000}}, 100000);
       },
       [](Planner& p) { p.assign(0, false, 0, t0); }, 1, false, 40000, 1s,
       Assignment{std::nullopt, 69632, 100000, 0}},
      {"not once its owner got data",
       [] {
         return resumed({{0, 40000, 40000}, {40000, 40000, 100000}}, 100000);
       },
       [](Planner& p) {
         // Two claimed bytes are enough to protect the owner, though none is committed.
         p.assign(0, false, 0, t0);
         p.claim(0, 40000, 2);  // half 29999, 70001 rounds to 69632
       },
       1, true, 40000, 1s, Assignment{std::nullopt, 69632, 100000, 0}},
      {"after make_single nothing is split", [] { return Planner(100000, kMinPiece); },
       [](Planner& p) {
         // The 100000 bytes would be wide enough to split, so only make_single explains the empty
         // result.
         p.assign(0, false, 0, t0);
         p.make_single();
       },
       1, false, 0, 0ms, std::nullopt},
      {"an empty plan yields nothing", [] { return Planner(0, kMinPiece); }, [](Planner&) {}, 0,
       false, 0, 0ms, std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Planner p = c.make();
    // Set before the plan is worked on, so the 19ms and 20ms rows do not depend on the default.
    p.set_preempt_after(20ms);
    c.before(p);
    EXPECT_EQ(p.assign(c.worker, c.has_stream, c.pos, t0 + c.at), c.expected) << show(p);
    if (c.expected) {
      EXPECT_TRUE(p.holds(c.worker));
      if (c.expected->taken_from) {
        // A take-over moves the segment; the former owner is left with none.
        EXPECT_FALSE(p.holds(*c.expected->taken_from));
      }
    }
  }
}

TEST(Planner, TheLoserOfASplitOrTakeOverLearnsAtItsNextClaim) {
  // The planner sends no notice to worker 0 when its range shrinks. It finds out from the size of
  // what claim returns.
  Planner p(100000, kMinPiece);
  p.assign(0, false, 0, t0);
  ASSERT_EQ(p.claim(0, 0, 1000), 1000u);
  ASSERT_EQ(p.assign(1, false, 0, t0), (Assignment{std::nullopt, 49152, 100000, 0}));
  // The shortened segment ends at the split point: claims stop there and room says so.
  EXPECT_FALSE(p.segment_ends_by(0, 1000));
  // Asks for 60000 but gets 49152 - 1000 = 48152, the bytes up to the split point.
  EXPECT_EQ(p.claim(0, 1000, 60000), 48152u);
  // Zero means the worker still owns the segment but has no room left; a refused position or a
  // lost segment gives nullopt instead.
  EXPECT_EQ(p.claim(0, 49152, 10), 0u);
  EXPECT_TRUE(p.segment_ends_by(0, 49152));

  // A claim must continue exactly at the claimed position, even for the owner.
  EXPECT_EQ(p.claim(1, 49153, 10), std::nullopt);
  // Going back over a byte below the claimed position is refused just like skipping one.
  EXPECT_EQ(p.claim(1, 49151, 10), std::nullopt);
  EXPECT_EQ(p.claim(1, 49152, 10), 10u);
  EXPECT_EQ(p.claim(7, 0, 10), std::nullopt);  // owns nothing
  // Without a segment the answer is false however far the position lies, so true also implies
  // ownership.
  EXPECT_FALSE(p.segment_ends_by(7, 1000000));
  EXPECT_EQ(p.receiving_workers(), 2u);
  // Worker 0 has claimed up to its end but committed nothing, so it still counts as active.
  EXPECT_EQ(p.active_workers(), 2u);
}

// Positions given to commit are absolute file offsets, not lengths. It returns the segment's end
// only on the call that finishes the segment, and nullopt otherwise.
TEST(Planner, CommitClampsToTheClaimAndFreesAFinishedSegment) {
  Planner p(10000, 1000);
  p.assign(0, false, 0, t0);
  ASSERT_EQ(p.claim(0, 0, 4000), 4000u);
  EXPECT_EQ(p.commit(0, 9000), std::nullopt);  // only up to what is claimed
  EXPECT_EQ(p.downloaded(), 4000u);
  EXPECT_EQ(p.commit(0, 100), std::nullopt);  // never backwards
  EXPECT_EQ(p.downloaded(), 4000u);
  // The request is cut to the 10000 - 4000 = 6000 bytes left.
  ASSERT_EQ(p.claim(0, 4000, 100000), 6000u);
  EXPECT_EQ(p.commit(0, 10000), 10000u);
  EXPECT_FALSE(p.holds(0));
  EXPECT_TRUE(p.is_complete());
  EXPECT_EQ(p.save(), (std::vector<SavedSegment>{{0, 10000, 10000}}));
  // The segment was freed by the finishing commit, so repeating it reports nothing a second time.
  EXPECT_EQ(p.commit(0, 10000), std::nullopt);
}

// Bytes claimed but not committed, here 2000..5000, become free for the next owner to fetch again.
TEST(Planner, ReleaseFallsBackToWhatIsOnDisk) {
  Planner p(10000, 1000);
  p.assign(3, false, 0, t0);
  p.claim(3, 0, 5000);
  p.commit(3, 2000);
  p.release(3);
  ASSERT_EQ(p.segments().size(), 1u);
  const Segment& s = p.segments()[0];
  EXPECT_EQ(s.owner, std::nullopt);
  EXPECT_EQ(s.claimed, 2000u);
  EXPECT_FALSE(s.got_data);
  EXPECT_EQ(p.active_workers(), 0u);
}

TEST(Planner, AbsorbNextTakesOnlyAnUntouchedNeighbour) {
  Planner p(100000, kMinPiece);
  p.assign(0, false, 0, t0);
  p.assign(1, false, 0, t0);       // 49152..100000
  EXPECT_FALSE(p.absorb_next(1));  // nothing after it
  EXPECT_TRUE(p.absorb_next(0));   // worker 1 has claimed nothing yet
  // The two ranges are one again, as before the split.
  EXPECT_EQ(p.save(), (std::vector<SavedSegment>{{0, 0, 100000}}));
  // The bytes now belong to worker 0's segment, so worker 1 is refused at the very position it was
  // assigned.
  EXPECT_EQ(p.claim(1, 49152, 10), std::nullopt);

  Planner q(100000, kMinPiece);
  q.assign(0, false, 0, t0);
  q.assign(1, false, 0, t0);
  // A single claimed byte makes the neighbour count as touched, even with nothing committed.
  q.claim(1, 49152, 1);
  EXPECT_FALSE(q.absorb_next(0));
  EXPECT_EQ(q.segments().size(), 2u);
  EXPECT_FALSE(q.absorb_next(5));
}

TEST(Planner, MakeSingleOnlyWhileNoOtherSegmentHoldsData) {
  Planner p(100000, kMinPiece);
  p.assign(0, false, 0, t0);
  p.assign(1, false, 0, t0);
  p.claim(1, 49152, 100);  // claimed, not on disk
  // Worker 1's segment is dropped along with its 100 claimed bytes, since none of them is on disk.
  ASSERT_TRUE(p.make_single());
  EXPECT_EQ(p.segments().size(), 1u);
  EXPECT_EQ(p.segments()[0].end, 100000u);
  EXPECT_EQ(p.segments()[0].owner, 0u);
  // The largest possible minimum means no segment is ever wide enough to split again.
  EXPECT_EQ(p.min_piece(), std::numeric_limits<std::uint64_t>::max());

  Planner q(100000, kMinPiece);
  q.assign(0, false, 0, t0);
  q.assign(1, false, 0, t0);
  q.claim(1, 49152, 100);
  // Offset 49252 is 49152 + 100, so these bytes are now written and folding the segment away would
  // lose them.
  q.commit(1, 49252);
  EXPECT_FALSE(q.make_single());
  EXPECT_EQ(q.segments().size(), 2u);

  Planner r(100000, kMinPiece);
  r.assign(4, false, 0, t0);
  EXPECT_FALSE(r.make_single());  // the first segment is not worker 0's
}

// A plan is accepted only if it starts at 0, each segment is non-empty and begins where the one
// before ended, each cursor lies within its segment, and the last end equals the size. An empty
// list fits only an empty file.
TEST(Planner, ResumeRefusesSegmentsThatDoNotTileTheFile) {
  struct Case {
    const char* name;
    std::vector<SavedSegment> saved;
    std::uint64_t size;
    bool ok;
  };
  const std::vector<Case> cases = {
      {"tiles", {{0, 10, 100}, {100, 200, 200}, {200, 200, 300}}, 300, true},
      {"empty file", {}, 0, true},
      {"nothing for a file", {}, 300, false},
      {"gap", {{0, 0, 100}, {101, 101, 300}}, 300, false},
      {"overlap", {{0, 0, 100}, {99, 99, 300}}, 300, false},
      {"not from 0", {{1, 1, 300}}, 300, false},
      {"cursor before start", {{0, 0, 100}, {100, 99, 300}}, 300, false},
      {"cursor past end", {{0, 101, 100}, {100, 100, 300}}, 300, false},
      {"empty segment", {{0, 0, 100}, {100, 100, 100}, {100, 100, 300}}, 300, false},
      {"short of the size", {{0, 0, 299}}, 300, false},
      {"past the size", {{0, 0, 301}}, 300, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto p = Planner::resume(c.saved, c.size, 0);
    // Must be fatal: the lines below read either the error or the value, depending on this
    // outcome.
    ASSERT_EQ(p.has_value(), c.ok);
    if (!c.ok) {
      EXPECT_EQ(p.error(), "segments do not cover the file");
      continue;
    }
    EXPECT_EQ(p->save(), c.saved);
    // A min_piece of 0 was passed and is raised to 1.
    EXPECT_EQ(p->min_piece(), 1u);
    EXPECT_EQ(p->preempt_after(), 20ms);
    for (const auto& s : p->segments()) {
      EXPECT_EQ(s.owner, std::nullopt);
      EXPECT_EQ(s.assigned_at, std::nullopt);
      // Nothing is claimed beyond the saved cursor after a resume, so fetching starts right at it.
      EXPECT_EQ(s.claimed, s.done);
    }
  }
}

// The on-disk bytes as merged ranges.
std::vector<std::pair<std::uint64_t, std::uint64_t>> on_disk(const Planner& p) {
  std::vector<std::pair<std::uint64_t, std::uint64_t>> out;
  for (const auto& s : p.segments()) {
    // An untouched segment would add an empty range such as {49152, 49152}. Once a neighbour
    // absorbed that segment, covers would no longer find the range and report a loss that never
    // happened.
    if (s.done == s.start) continue;
    // Relies on segments being in file order, so only the last range can touch this one. Segments
    // 0..100, complete, and 100..300, written up to 150, give the single range {0, 150}.
    if (!out.empty() && out.back().second == s.start) {
      out.back().second = s.done;
    } else {
      out.emplace_back(s.start, s.done);
    }
  }
  return out;
}

// Each inner range must fit inside one outer range, not a union of several: {0, 100} is not
// covered by {0, 60} and {60, 100}. That is why on_disk merges ranges that touch. An empty inner
// list is covered.
bool covers(const std::vector<std::pair<std::uint64_t, std::uint64_t>>& outer,
            const std::vector<std::pair<std::uint64_t, std::uint64_t>>& inner) {
  return std::ranges::all_of(inner, [&](const auto& r) {
    return std::ranges::any_of(
        outer, [&](const auto& o) { return o.first <= r.first && r.second <= o.second; });
  });
}

// Its fatal assertions only leave this function, so callers wrap it in ASSERT_NO_FATAL_FAILURE to
// stop as well.
void check_invariants(const Planner& p) {
  std::uint64_t at = 0;
  std::vector<std::uint32_t> owners;
  for (const auto& s : p.segments()) {
    ASSERT_EQ(s.start, at) << "gap or overlap: " << show(p);
    ASSERT_LT(s.start, s.end) << "empty segment: " << show(p);
    ASSERT_LE(s.start, s.done) << show(p);
    ASSERT_LE(s.done, s.claimed) << show(p);
    ASSERT_LE(s.claimed, s.end) << show(p);
    if (s.owner) {
      owners.push_back(*s.owner);
    } else {
      ASSERT_EQ(s.claimed, s.done) << "a free segment keeps claims: " << show(p);
    }
    at = s.end;
  }
  // Together with the start check above, this proves the segments run from 0 to the size without a
  // hole.
  ASSERT_EQ(at, p.size()) << show(p);
  // Sorting puts equal owners side by side, which adjacent_find needs to see a duplicate.
  std::ranges::sort(owners);
  ASSERT_EQ(std::ranges::adjacent_find(owners), owners.end()) << "two segments of one worker";
}

// What a worker believes: where its stream stands.
struct Worker {
  bool busy = false;
  std::uint64_t cursor = 0;   // next byte to claim
  std::uint64_t written = 0;  // next byte to commit
  bool ended = false;         // its last request ended exactly at `cursor`
};

TEST(Planner, RandomWorkKeepsTheFileTiledAndNeverLosesWrittenBytes) {
  for (std::uint32_t seed : {1u, 2u, 3u, 4u, 5u, 6u, 7u, 8u}) {
    SCOPED_TRACE("seed " + std::to_string(seed));
    // Seeded with a fixed number, so a failing seed can be run again with the same choices.
    std::mt19937_64 rng(seed);
    auto pick = [&](std::uint64_t lo, std::uint64_t hi) {
      return std::uniform_int_distribution<std::uint64_t>(lo, hi)(rng);
    };
    const std::uint64_t size = pick(1, 2'000'000);
    const std::uint64_t min_pieces[] = {1, 100, 4096, kMinPiece};
    Planner p(size, min_pieces[pick(0, 3)]);
    p.set_preempt_after(pick(0, 1) == 0 ? 0ms : 20ms);
    std::vector<Worker> workers(pick(1, 6));
    Clock::time_point now = t0;

    for (int step = 0; step < 3000; ++step) {
      const auto w = static_cast<std::uint32_t>(pick(0, workers.size() - 1));
      Worker& me = workers[w];
      const auto before_disk = on_disk(p);
      const std::uint64_t before_done = p.downloaded();
      // Steps of 0 to 10ms against a limit of 0 or 20ms let stalled segments fall on both sides of
      // it.
      now += std::chrono::milliseconds(pick(0, 10));
      // Out of ten, two picks assign, three claim, two commit, one releases and one absorbs; the
      // rest mostly do nothing.
      switch (pick(0, 9)) {
        case 0:
        case 1: {
          auto a = p.assign(w, me.ended, me.cursor, now);
          me.busy = a.has_value();
          // The end of a stream can be used for one assign only, whether or not it gave anything.
          me.ended = false;
          if (a) {
            ASSERT_LE(a->from, a->to);
            // Both positions restart together, because assign drops whatever the worker had
            // claimed but not committed.
            me.cursor = me.written = a->from;
          }
          break;
        }
        case 2:
        case 3:
        case 4: {
          // About one claim in 21 uses a random position, which the planner must refuse unless it
          // happens to be the right one.
          const std::uint64_t pos = pick(0, 20) == 0 ? pick(0, size) : me.cursor;
          if (auto got = p.claim(w, pos, pick(0, size / 4 + 1))) {
            me.cursor = pos + *got;
            // At the segment's end the worker first tries to run on into its neighbour. Only if
            // that fails does its stream count as ended, ready to be offered to the next assign.
            if (p.segment_ends_by(w, me.cursor) && !p.absorb_next(w)) me.ended = true;
          } else {
            me.busy = false;
          }
          break;
        }
        case 5:
        case 6:
          // Writes any part of what was claimed, so commits trail the claims by random amounts.
          if (me.cursor > me.written) me.written = pick(me.written, me.cursor);
          if (auto end = p.commit(w, me.written)) {
            ASSERT_EQ(*end, me.written);
            me.busy = false;
          }
          break;
        case 7:
          p.release(w);
          me.busy = false;
          break;
        case 8:
          p.absorb_next(w);
          break;
        default:
          // Kept to about one step in 155, since a success ends splitting for the rest of the
          // seed.
          if (pick(0, 30) == 0) p.make_single();
          break;
      }
      ASSERT_NO_FATAL_FAILURE(check_invariants(p)) << "step " << step;
      ASSERT_GE(p.downloaded(), before_done) << "step " << step;
      // Compares the ranges themselves, since an equal byte count could hide one range lost and
      // another gained.
      ASSERT_TRUE(covers(on_disk(p), before_disk)) << "written bytes lost at step " << step;
    }

    // Whatever happened, well-behaved workers finish the file.
    for (int round = 0; round < 100000 && !p.is_complete(); ++round) {
      const auto w = static_cast<std::uint32_t>(round % workers.size());
      Worker& me = workers[w];
      // A worker may still hold a segment from the random steps and goes on from its own cursor.
      if (!p.holds(w)) {
        auto a = p.assign(w, false, 0, now);
        if (!a) continue;
        me.cursor = a->from;
      }
      auto got = p.claim(w, me.cursor, 65536);
      // A stale cursor or a lost segment ends here: releasing lets the worker start over at a
      // valid position in a later round. A result of 0 is not a refusal and goes on to commit,
      // which finishes a segment already claimed to its end.
      if (!got) {
        p.release(w);
        continue;
      }
      me.cursor += *got;
      p.commit(w, me.cursor);
      ASSERT_NO_FATAL_FAILURE(check_invariants(p));
    }
    EXPECT_TRUE(p.is_complete()) << show(p);
    EXPECT_EQ(p.downloaded(), size);
  }
}

}  // namespace
}  // namespace jvr_engine::planner

/*
 * Checks the background watch that reads torrent states in passes and publishes each result as a
 * snapshot, and then the rules that turn engine states into shown stats. The watch tests drive its
 * thread step by step: a scripted read blocks inside a pass until it is released, and a hand-moved
 * clock replaces real time. The usual order is to wait until a pass has entered, change something,
 * release it, and wait for the next pass, which proves that the earlier one is published. The
 * later tests use no thread and call the stats and sorting functions directly.
 */
#include "jvr_torrent/watch.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <mutex>

namespace {

using jvr_torrent::watch::Asked;
using jvr_torrent::watch::Map;
using jvr_torrent::watch::Seen;
using Time = std::chrono::steady_clock::time_point;

// A clock that moves only when the test moves it.
struct TestClock {
  // Shared with the functions that clock() returns, so a copy held by the watch still sees every
  // later advance. Atomic because the watch's thread may read it while the test moves it.
  std::shared_ptr<std::atomic<Time>> now = std::make_shared<std::atomic<Time>>(Time{});
  jvr_torrent::Clock clock() const {
    return [now = now] { return now->load(); };
  }
  // A load and a store, not one atomic step, so a single thread must do the advancing.
  void advance(std::chrono::milliseconds by) { now->store(now->load() + by); }
};

// Without a swarm argument the entry carries no details, as in a pass that did not read them.
std::shared_ptr<const Seen> seen(std::uint64_t progress,
                                 std::optional<jvr_torrent::Swarm> swarm = {}) {
  auto out = std::make_shared<Seen>();
  out->stats.progress = progress;
  out->swarm = std::move(swarm);
  return out;
}

// A read function that stops in each pass until the test lets it go, answering the maps of its
// script in turn and recording the asked ids it was given.
class ScriptedRead {
 public:
  explicit ScriptedRead(std::vector<Map> script) : script_(std::move(script)) {}

  // The returned function points back to this object, so the object must outlive the watch. The
  // tests declare it first, which destroys it last.
  jvr_torrent::watch::Read read() {
    return [this](const Asked& asked) {
      std::unique_lock lock(mutex_);
      const auto pass = entered_++;
      asked_.push_back(asked);
      changed_.notify_all();
      // Releases are counted, not signalled once: pass 0 goes on when the count reaches 1, pass 1
      // at 2. A release given before its pass begins is therefore not lost.
      changed_.wait(lock, [&] { return released_ > pass || closing_; });
      // Once the script runs out its last map repeats, so it needs at least one map. With two
      // maps, the third and fourth passes both get the second.
      return script_[std::min(pass, script_.size() - 1)];
    };
  }
  // Waits until pass `n` (from 1) has begun reading, so every pass before it is published.
  void wait_entered(std::size_t n) {
    std::unique_lock lock(mutex_);
    // A failure here leaves this helper but not the calling test, which carries on. The time limit
    // keeps a stuck watch from hanging the run.
    ASSERT_TRUE(changed_.wait_for(lock, std::chrono::seconds(60), [&] { return entered_ >= n; }))
        << "the watch never began pass " << n;
  }
  void release() {
    std::lock_guard guard(mutex_);
    ++released_;
    changed_.notify_all();
  }
  // Lets every pass through, so the watch can close.
  void finish() {
    std::lock_guard guard(mutex_);
    closing_ = true;
    changed_.notify_all();
  }
  // Counts from 1 like wait_entered, which should be called first: at() throws for a pass that has
  // not begun. Returns a copy, so the caller can use it without the lock.
  Asked asked(std::size_t pass) {
    std::lock_guard guard(mutex_);
    return asked_.at(pass - 1);
  }

 private:
  std::vector<Map> script_;
  std::mutex mutex_;
  std::condition_variable changed_;
  std::size_t entered_ = 0;
  std::size_t released_ = 0;
  bool closing_ = false;
  std::vector<Asked> asked_;
};

const std::string kA(40, 'a');
const std::string kB(40, 'b');
const std::string kC(40, 'c');

// Keeps a missing entry apart from one whose progress is 0.
std::optional<std::uint64_t> progress_of(const jvr_torrent::watch::Watch& watch,
                                         const std::string& id) {
  auto entry = watch.get(id);
  if (!entry) return std::nullopt;
  return entry->stats.progress;
}

}  // namespace

TEST(Watch, ARefreshOrARemovalDuringAPassWinsOverThatPassOnly) {
  ScriptedRead script({
      {{kA, seen(1)}, {kB, seen(1)}, {kC, seen(1)}},
      {{kA, seen(2)}, {kB, seen(2)}},
      {{kA, seen(3)}},
  });
  TestClock clock;
  // The starting map answers until the first pass is published, so the 9 is visible while that
  // pass is still blocked.
  auto watch = jvr_torrent::watch::Watch::start(script.read(), {{kC, seen(9)}}, clock.clock());
  EXPECT_EQ(progress_of(watch, kC), 9u);

  script.wait_entered(1);
  // Both changed while the pass read older numbers; upper case reaches the same entries.
  std::string upper = kA;
  upper[0] = 'A';
  watch.put(upper, seen(7));
  watch.put(kB, nullptr);
  script.release();
  // Pass 1 is now published, yet its 1 for kA loses to the later 7 and its kB entry does not come
  // back. kC was not touched meanwhile, so it takes the pass's number.
  script.wait_entered(2);
  EXPECT_EQ(progress_of(watch, kA), 7u);
  EXPECT_EQ(progress_of(watch, kB), std::nullopt);
  EXPECT_EQ(progress_of(watch, kC), 1u);

  // The next pass began after them: its numbers win again.
  script.release();
  script.wait_entered(3);
  EXPECT_EQ(progress_of(watch, kA), 2u);
  EXPECT_EQ(progress_of(watch, kB), 2u);
  EXPECT_EQ(progress_of(watch, kC), std::nullopt);
  script.finish();
}

TEST(Watch, DetailsAreReadForTwoSecondsAfterTheLastAskAndARefreshKeepsTheShownSwarm) {
  const jvr_torrent::Swarm swarm{{{.address = "127.0.0.1:6881", .received = 5}}, {}, {true}};
  ScriptedRead script({{{kA, seen(1, swarm)}}, {{kA, seen(2)}}});
  TestClock clock;
  auto watch = jvr_torrent::watch::Watch::start(script.read(), {}, clock.clock());
  // The thread is already running and pass 1 may have begun before this ask, so the asked ids are
  // checked from pass 2 on.
  watch.want(kA);
  script.wait_entered(1);
  script.release();
  script.wait_entered(2);
  EXPECT_TRUE(script.asked(2).contains(kA));
  ASSERT_TRUE(watch.get(kA)->swarm);

  // The new entry has no swarm, but the one on display stays, while the progress does change.
  watch.put(kA, seen(5));
  EXPECT_EQ(watch.get(kA)->swarm, swarm);
  EXPECT_EQ(progress_of(watch, kA), 5u);

  // The clock must move before the release, so that pass 3 begins at 1999 ms after the ask. One
  // millisecond more, at exactly 2000, and pass 4 no longer asks for the details.
  clock.advance(std::chrono::milliseconds(1999));
  script.release();
  script.wait_entered(3);
  EXPECT_TRUE(script.asked(3).contains(kA));
  clock.advance(std::chrono::milliseconds(1));
  script.release();
  script.wait_entered(4);
  EXPECT_TRUE(script.asked(4).empty());
  EXPECT_FALSE(watch.get(kA)->swarm);
  script.finish();
}

TEST(Watch, ClosingWhileTheThreadWaitsEndsItAndTheSnapshotStillAnswers) {
  std::atomic<int> reads = 0;
  auto watch = jvr_torrent::watch::Watch::start(
      [&](const Asked&) {
        ++reads;
        return Map{{kA, seen(4)}};
      },
      {});
  // The count rises before the map is returned, so close() may arrive in the middle of a pass. The
  // 4 expected afterwards requires that pass to be published before close() returns.
  while (reads.load() == 0)
    std::this_thread::yield();
  watch.close();
  const int after = reads.load();
  EXPECT_EQ(progress_of(watch, kA), 4u);
  // An unchanged count shows that the answer came from the snapshot and that no pass ran after
  // closing.
  EXPECT_EQ(reads.load(), after);
}

TEST(HaltedRule, AHeldCheckWithoutProgressForFiveSecondsReadsPaused) {
  using jvr_torrent::EngineStatus;
  using jvr_torrent::Phase;
  TestClock clock;
  jvr_torrent::Samples samples(clock.clock());
  EngineStatus held{.state = EngineStatus::State::Initializing, .check_held = true, .progress = 10};
  struct Step {
    // Time since the previous step, not since the start: 4999 and then 1 make exactly 5 seconds,
    // when Paused begins. The move from 10 to 11 starts the wait afresh.
    int advance_ms;
    std::uint64_t progress;
    Phase phase;
  } const steps[] = {
      {0, 10, Phase::Checking}, {4999, 10, Phase::Checking}, {1, 10, Phase::Paused},
      {0, 11, Phase::Checking}, {4999, 11, Phase::Checking}, {1, 11, Phase::Paused},
  };
  for (const auto& step : steps) {
    clock.advance(std::chrono::milliseconds(step.advance_ms));
    held.progress = step.progress;
    const auto stats = jvr_torrent::stats_from(held, kA, samples);
    EXPECT_EQ(stats.phase, step.phase) << step.progress;
    // The check's progress is given while the phase is Checking and is absent once it reads
    // Paused.
    EXPECT_EQ(stats.checking,
              step.phase == Phase::Checking ? std::optional(step.progress) : std::nullopt);
  }
  // A check that is not held never reads Paused, however long it stands still.
  EngineStatus checking = held;
  checking.check_held = false;
  clock.advance(std::chrono::seconds(60));
  EXPECT_EQ(jvr_torrent::stats_from(checking, kA, samples).phase, Phase::Checking);

  // Live forgets the sample, so the next start waits its own 5 seconds.
  EngineStatus live{.state = EngineStatus::State::Live,
                    .progress = 11,
                    .total = 20,
                    .down_speed = 1.5 * 1024 * 1024,
                    .peers = 1,
                    .peers_seen = 3};
  const auto shown = jvr_torrent::stats_from(live, kA, samples);
  EXPECT_FALSE(samples.holds(kA));
  EXPECT_EQ(shown.phase, Phase::Downloading);
  EXPECT_EQ(shown.checking, std::nullopt);
  // The speed passes through unscaled: 1.5 times 1048576 is 1572864.
  EXPECT_EQ(shown.down_speed, 1572864.0);
  // The progress is still 11, as in the stalled steps, so a remembered sample would give Paused
  // here.
  EXPECT_EQ(jvr_torrent::stats_from(held, kA, samples).phase, Phase::Checking);
}

TEST(HaltedRule, APausedTorrentKeepsItsBytesAndShowsNoLiveNumbers) {
  jvr_torrent::Samples samples;
  const jvr_torrent::EngineStatus paused{.state = jvr_torrent::EngineStatus::State::Paused,
                                         .progress = 5,
                                         .total = 9,
                                         .uploaded = 3,
                                         .fetched = 7,
                                         .down_speed = 100,
                                         .up_speed = 100,
                                         .peers = 2,
                                         .peers_seen = 4};
  const auto stats = jvr_torrent::stats_from(paused, kA, samples);
  // Compares the whole struct, so members not named here must have their defaults: the speeds and
  // peer counts set above may not show through.
  EXPECT_EQ(stats,
            (jvr_torrent::Stats{
                .phase = jvr_torrent::Phase::Paused, .progress = 5, .total = 9, .uploaded = 3}));
}

// The two peers with 30 bytes start in the wrong address order, so sorting by bytes alone, even
// stably, would fail.
TEST(Peers, MoreBytesReceivedFirstThenTheAddressText) {
  std::vector<jvr_torrent::Peer> peers{{.address = "10.0.0.9:1", .received = 10},
                                       {.address = "10.0.0.2:1", .received = 30},
                                       {.address = "10.0.0.1:1", .received = 30}};
  jvr_torrent::sort_peers(peers);
  EXPECT_EQ(peers[0].address, "10.0.0.1:1");
  EXPECT_EQ(peers[1].address, "10.0.0.2:1");
  EXPECT_EQ(peers[2].address, "10.0.0.9:1");
}

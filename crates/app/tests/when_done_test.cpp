// When-done actions: the quick ones at once, a turn-off only armed; and queues that end.
#include <gtest/gtest.h>

#include <condition_variable>
#include <mutex>

#include "app_fixture.hpp"
#include "jvr_platform/dial_up.hpp"
#include "scripted_job.hpp"
#include "skerrydownloadmanager/dialogs/turn_off.hpp"

namespace skerrydownloadmanager::app {
namespace {

using namespace std::chrono_literals;
using queue::TurnOff;
using queue::WhenDone;

// Records hang-ups instead of making them, and the name of the thread that asked.
class RecordingDialUp final : public jvr_platform::DialUp {
 public:
  std::vector<std::string> connections() const override { return {}; }
  void hang_up() override {
    char name[16] = {};
    pthread_getname_np(pthread_self(), name, sizeof name);
    const std::lock_guard lock(mutex_);
    threads_.emplace_back(name);
    changed_.notify_all();
  }
  // The threads of the hang-ups once `count` came, within a generous time.
  std::vector<std::string> wait_for(std::size_t count) {
    std::unique_lock lock(mutex_);
    changed_.wait_for(lock, 60s, [&] { return threads_.size() >= count; });
    return threads_;
  }

 private:
  std::mutex mutex_;
  std::condition_variable changed_;
  std::vector<std::string> threads_;
};

class WhenDoneTest : public AppTest {
 protected:
  std::unique_ptr<App> app(store::Loaded loaded = {}) {
    auto a = make(std::move(loaded));
    a->links.dial_up = dial_up_;
    return a;
  }
  std::shared_ptr<RecordingDialUp> dial_up_ = std::make_shared<RecordingDialUp>();
};

TEST_F(WhenDoneTest, QuickActionsAtOnceATurnOffOnlyArmed) {
  struct Case {
    const char* what;
    WhenDone request;
    bool hangs_up;
    bool quits;
    std::optional<TurnOff> armed;
    bool force;
  };
  const Case cases[] = {
      {"nothing", {}, false, false, std::nullopt, false},
      {"hang up only", {.hang_up = true}, true, false, std::nullopt, false},
      {"exit", {.exit = true}, false, true, std::nullopt, false},
      {"exit and a turn-off: only armed",
       {.exit = true, .turn_off = TurnOff::ShutDown},
       false,
       false,
       TurnOff::ShutDown,
       false},
      {"forced sleep with a hang-up",
       {.hang_up = true, .force = true, .turn_off = TurnOff::Sleep},
       true,
       false,
       TurnOff::Sleep,
       true},
      {"hibernate", {.turn_off = TurnOff::Hibernate}, false, false, TurnOff::Hibernate, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    dial_up_ = std::make_shared<RecordingDialUp>();
    auto a = app();
    const auto before = Clock::now();
    a->when_done(c.request);
    EXPECT_EQ(a->frames.quitting, c.quits);
    ASSERT_EQ(a->frames.turn_off.has_value(), c.armed.has_value());
    if (c.armed) {
      EXPECT_EQ(a->frames.turn_off->action, *c.armed);
      EXPECT_EQ(a->frames.turn_off->force, c.force);
      EXPECT_GE(a->frames.turn_off->deadline, before + 30s);
      EXPECT_LE(a->frames.turn_off->deadline, Clock::now() + 30s);
    }
    if (c.hangs_up) {
      EXPECT_EQ(dial_up_->wait_for(1), std::vector<std::string>{"rasdial"});
    }
  }
  // A request without a hang-up never reached the dial-up layer.
  EXPECT_TRUE(dial_up_->wait_for(0).empty());
}

TEST_F(WhenDoneTest, ANewerTurnOffReplacesThePendingOne) {
  auto a = app();
  a->when_done({.force = true, .turn_off = TurnOff::ShutDown});
  const auto first = a->frames.turn_off;
  const auto before = Clock::now();
  a->when_done({.turn_off = TurnOff::Sleep});
  ASSERT_TRUE(a->frames.turn_off);
  EXPECT_EQ(a->frames.turn_off->action, TurnOff::Sleep);
  EXPECT_FALSE(a->frames.turn_off->force);
  EXPECT_GE(a->frames.turn_off->deadline, before + 30s);
  EXPECT_GE(a->frames.turn_off->deadline, first->deadline);
}

// A queue's run ends once its downloads are done; its actions run only when one of its
// downloads ran in that run.
TEST_F(WhenDoneTest, AQueueThatDownloadedNothingNeverTurnsTheComputerOff) {
  struct Case {
    const char* what;
    std::vector<model::Status> members;
    bool runs_one;  // the first member runs while the queue does, then completes
    bool acts;
  };
  const Case cases[] = {
      {"empty", {}, false, false},
      {"only complete downloads", {model::Status::Complete, model::Status::Complete}, false, false},
      {"one download runs and completes", {model::Status::Queued}, true, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    store::Loaded loaded;
    for (std::size_t i = 0; i < c.members.size(); ++i) {
      loaded.items.push_back(item(i + 1, "https://a.example/v"));
      loaded.items.back().status = c.members[i];
    }
    auto a = app(std::move(loaded));
    auto& q = a->list.queues.front();
    for (const auto& row : a->list.items)
      q.items.push_back(row.id);
    q.schedule.hang_up = true;
    q.schedule.turn_off = TurnOff::ShutDown;
    std::shared_ptr<ScriptedJob> job;
    if (c.runs_one) job = run_scripted(*a, 1);

    a->start_queue(0);
    if (job) {
      EXPECT_TRUE(a->list.queues.front().running);
      job->next.state = jvr_engine::download::RunState::Complete;
      a->poll();
    }
    EXPECT_FALSE(a->list.queues.front().running);
    EXPECT_EQ(a->frames.turn_off.has_value(), c.acts);
  }
}

TEST_F(WhenDoneTest, AStoppedQueueRunsNoActions) {
  store::Loaded loaded;
  loaded.items.push_back(item(1, "https://a.example/v"));
  auto a = app(std::move(loaded));
  a->list.queues.front().items = {1};
  a->list.queues.front().schedule.exit_when_done = true;
  auto job = run_scripted(*a, 1);
  a->start_queue(0);
  a->stop_queue(0);
  a->poll();
  EXPECT_TRUE(job->cancelled);
  EXPECT_FALSE(a->frames.quitting);

  // Started again, the queue finds its download stopped, not done: it goes on running.
  a->start_queue(0);
  EXPECT_TRUE(a->list.queues.front().running);
  EXPECT_FALSE(a->frames.quitting);
}

// Queues that end on one pass each take their own actions, in list order: the later turn-off
// replaces the earlier one, and both hang up.
TEST_F(WhenDoneTest, QueuesEndingTogetherActInListOrder) {
  store::Loaded loaded;
  loaded.items.push_back(item(1, "https://a.example/one"));
  loaded.items.push_back(item(2, "https://a.example/two"));
  auto a = app(std::move(loaded));
  const std::pair<std::uint64_t, TurnOff> kinds[] = {{1, TurnOff::Sleep}, {2, TurnOff::Hibernate}};
  std::vector<std::shared_ptr<ScriptedJob>> jobs;
  for (std::size_t i = 0; i < 2; ++i) {
    auto& q = a->list.queues[i];
    q.items = {kinds[i].first};
    q.schedule.hang_up = true;
    q.schedule.turn_off = kinds[i].second;
    jobs.push_back(run_scripted(*a, kinds[i].first));
    a->start_queue(i);
  }
  for (auto& job : jobs)
    job->next.state = jvr_engine::download::RunState::Complete;
  a->poll();
  EXPECT_FALSE(a->list.queues[0].running);
  EXPECT_FALSE(a->list.queues[1].running);
  ASSERT_TRUE(a->frames.turn_off.has_value());
  EXPECT_EQ(a->frames.turn_off->action, TurnOff::Hibernate);
  EXPECT_EQ(dial_up_->wait_for(2).size(), 2u);
}

}  // namespace
}  // namespace skerrydownloadmanager::app

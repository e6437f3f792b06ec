#include "skerrydownloadmanager/queue/runner.hpp"

#include <gtest/gtest.h>

namespace {

namespace queue = skerrydownloadmanager::queue;
using namespace std::chrono;
using State = queue::Member::State;

constexpr std::uint32_t at(unsigned h, unsigned m, unsigned s) {
  return h * 3600 + m * 60 + s;
}

TEST(QueueRunner, CrossedSeesATimeOnceBetweenTwoTicks) {
  struct Case {
    const char* what;
    std::uint32_t prev, now, t;
    bool crossed;
  };
  const Case cases[] = {
      {"the tick before and the tick after", at(7, 59, 59), at(8, 0, 0), at(8, 0, 0), true},
      {"not again on the next ticks", at(8, 0, 0), at(8, 0, 1), at(8, 0, 0), false},
      {"the first tick (no catching up)", at(8, 5, 0), at(8, 5, 0), at(8, 0, 0), false},
      {"still ahead", at(7, 0, 0), at(7, 59, 59), at(8, 0, 0), false},
      {"before midnight, seen after it", at(23, 59, 20), at(0, 0, 5), at(23, 59, 30), true},
      {"after midnight", at(23, 59, 20), at(0, 0, 5), at(0, 0, 1), true},
      {"midnight itself", at(23, 59, 59), at(0, 0, 0), at(0, 0, 0), true},
      {"neither side of midnight", at(23, 59, 20), at(0, 0, 5), at(12, 0, 0), false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(queue::crossed(c.prev, c.now, c.t), c.crossed);
  }
}

TEST(QueueRunner, AStartIsTestedOnTheDayItFellOn) {
  // 2025-03-03 is a Monday.
  const year_month_day monday{2025y / March / 3};
  const year_month_day tuesday{2025y / March / 4};
  queue::Schedule mondays;
  mondays.days = {false, true, false, false, false, false, false};
  queue::Schedule once_monday;
  once_monday.once = queue::Date{2025, 3, 3};
  struct Case {
    const char* what;
    const queue::Schedule* schedule;
    std::uint32_t prev, now, t;
    year_month_day today;
    bool starts;
  };
  const Case cases[] = {
      {"Monday 23:59:30, seen on Tuesday", &mondays, at(23, 59, 20), at(0, 0, 5), at(23, 59, 30),
       tuesday, true},
      {"a one-day start on its date, seen the next day", &once_monday, at(23, 59, 20), at(0, 0, 5),
       at(23, 59, 30), tuesday, true},
      {"Tuesday 00:00:01 for a Monday queue", &mondays, at(23, 59, 20), at(0, 0, 5), at(0, 0, 1),
       tuesday, false},
      {"Monday during the day", &mondays, at(7, 59, 59), at(8, 0, 0), at(8, 0, 0), monday, true},
      {"Tuesday during the day", &mondays, at(7, 59, 59), at(8, 0, 0), at(8, 0, 0), tuesday, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ASSERT_TRUE(queue::crossed(c.prev, c.now, c.t));
    EXPECT_EQ(queue::starts_on(*c.schedule, queue::crossed_on(c.prev, c.now, c.t, c.today)),
              c.starts);
  }
  queue::Schedule none;
  none.days = {};
  EXPECT_FALSE(queue::starts_on(none, monday));
  EXPECT_FALSE(queue::starts_on(once_monday, tuesday));
}

TEST(QueueRunner, SecondsOfATimeOfDay) {
  EXPECT_EQ(queue::seconds_of({8, 0, 30}), at(8, 0, 30));
  EXPECT_EQ(queue::seconds_of({23, 59, 59}), at(23, 59, 59));
  EXPECT_EQ(queue::seconds_of({24, 0, 0}), std::nullopt);
  EXPECT_EQ(queue::seconds_of({8, 60, 0}), std::nullopt);
  EXPECT_EQ(queue::seconds_of({8, 0, 60}), std::nullopt);
}

// A queue of ids 1..n whose members are given in order.
struct QueueRun {
  queue::Queue q = queue::Queue::make("q", false);
  std::map<std::uint64_t, queue::Member> members;
};
QueueRun run_of(std::uint32_t files_at_once, std::optional<std::uint32_t> retries,
                const std::vector<queue::Member>& members) {
  QueueRun r;
  r.q.files_at_once = files_at_once;
  r.q.schedule.retries = retries;
  for (std::size_t i = 0; i < members.size(); ++i) {
    r.q.items.push_back(i + 1);
    r.members[i + 1] = members[i];
  }
  return r;
}

TEST(QueueRunner, ToStartKeepsToFilesAtOnceAndTheRetryRules) {
  const auto now = steady_clock::now();
  const queue::Member waiting{State::Waiting};
  const queue::Member running{State::Running};
  const queue::Member held{State::Held};
  const queue::Member done{State::Done};
  const auto failed = [&](std::uint32_t count, seconds ago) {
    return queue::Member{State::Failed, count, now - ago};
  };
  struct Case {
    const char* what;
    std::uint32_t files_at_once;
    std::optional<std::uint32_t> retries;
    std::vector<queue::Member> members;
    std::vector<std::uint64_t> started;
  };
  const Case cases[] = {
      {"two at once, one started by hand",
       2,
       {},
       {waiting, running, waiting, waiting, waiting},
       {1}},
      {"two at once, none running", 2, {}, {waiting, waiting, waiting, waiting, waiting}, {1, 2}},
      {"0 counts as one at a time", 0, {}, {waiting, waiting}, {1}},
      {"0 with one running", 0, {}, {running, waiting}, {}},
      {"more running than allowed", 1, {}, {running, running, waiting}, {}},
      {"held, running and done are passed over",
       2,
       {},
       {held, done, running, waiting, waiting},
       {4}},
      {"retries 3: three failures are the end",
       4,
       3u,
       {failed(3, seconds(60)), failed(2, seconds(60)), waiting},
       {2, 3}},
      {"retries 0: never again", 4, 0u, {failed(0, seconds(60)), waiting}, {2}},
      {"no limit", 4, {}, {failed(50, seconds(60))}, {1}},
      {"the pause is 30 whole seconds",
       4,
       {},
       {failed(1, seconds(29)), failed(1, seconds(30)), failed(1, -seconds(5))},
       {2}},
      {"a failure without a record goes at once", 4, {}, {failed(0, seconds(30))}, {1}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const QueueRun r = run_of(c.files_at_once, c.retries, c.members);
    EXPECT_EQ(queue::to_start(r.q, r.members, now), c.started);
  }
}

TEST(QueueRunner, FinishedOnceNothingIsLeftToTry) {
  const auto now = steady_clock::now();
  const queue::Member done{State::Done};
  struct Case {
    const char* what;
    std::optional<std::uint32_t> retries;
    std::vector<queue::Member> members;
    bool finished;
  };
  const Case cases[] = {
      {"no downloads", {}, {}, true},
      {"all done", {}, {done, done}, true},
      {"retries 3, failed three times", 3u, {done, {State::Failed, 3, now}}, true},
      {"retries 3, failed twice", 3u, {done, {State::Failed, 2, now}}, false},
      {"retries 0, failed once", 0u, {{State::Failed, 0, now}}, true},
      {"no limit", {}, {{State::Failed, 99, now}}, false},
      {"one stopped by hand", {}, {done, {State::Held}}, false},
      {"one waiting", {}, {{State::Waiting}}, false},
      {"one running", {}, {{State::Running}}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    QueueRun r = run_of(4, c.retries, c.members);
    EXPECT_EQ(queue::finished(r.q, r.members), c.finished);
  }
  // An id whose download is gone counts as done.
  QueueRun gone = run_of(4, {}, {done});
  gone.q.items.push_back(42);
  EXPECT_TRUE(queue::finished(gone.q, gone.members));
}

}  // namespace

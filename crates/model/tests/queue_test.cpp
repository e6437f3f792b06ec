#include "skerrydownloadmanager/queue/queue.hpp"

#include <gtest/gtest.h>

#include "kiln_json/reader.hpp"
#include "queue/queue_json.hpp"

namespace {

namespace queue = skerrydownloadmanager::queue;
namespace model = skerrydownloadmanager::model;

std::expected<queue::Queue, std::string> queue_from(std::string_view text) {
  kiln_json::Reader r(text);
  queue::Queue q;
  if (!queue::read_queue(r, q)) return std::unexpected(r.error());
  return q;
}

TEST(Queue, Reading) {
  const std::string head = R"("name": "q", "files_at_once": 2, "items": [3, 1], "sync": false)";
  struct Case {
    const char* name;
    std::string text;
    const char* error_start;  // empty: it reads
  };
  const Case cases[] = {
      {"no schedule", "{" + head + "}", ""},
      {"empty schedule", "{" + head + R"(, "schedule": {}})", ""},
      {"turn_off as text", "{" + head + R"(, "schedule": {"turn_off": "Sleep"}})", ""},
      {"turn_off as object", "{" + head + R"(, "schedule": {"turn_off": {"Sleep": null}}})", ""},
      {"turn_off in lower case", "{" + head + R"(, "schedule": {"turn_off": "sleep"}})",
       "unknown variant `sleep`"},
      {"six days", "{" + head + R"(, "schedule": {"days": [true, true, true, true, true, true]}})",
       "invalid length 6"},
      {"hour past a byte", "{" + head + R"(, "schedule": {"start_at": [256, 0, 0]}})",
       "invalid value: integer `256`, expected u8"},
      {"no files_at_once", R"({"name": "q", "items": [], "sync": false})",
       "missing field `files_at_once`"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto q = queue_from(c.text);
    if (*c.error_start != '\0') {
      ASSERT_FALSE(q);
      EXPECT_TRUE(q.error().starts_with(c.error_start)) << q.error();
      continue;
    }
    ASSERT_TRUE(q) << q.error();
    EXPECT_EQ(q->items, (std::vector<std::uint64_t>{3, 1}));
    EXPECT_FALSE(q->running);
    const auto& s = q->schedule;
    EXPECT_EQ(s.days, (std::array<bool, 7>{true, true, true, true, true, true, true}));
    EXPECT_FALSE(s.start_at);
    if (std::string_view(c.name).starts_with("turn_off")) {
      EXPECT_EQ(s.turn_off, queue::TurnOff::Sleep);
    } else {
      EXPECT_FALSE(s.turn_off);
    }
  }
}

// A list with fewer than two queues keeps a user's queue and gains only what it lacks.
TEST(Queue, MissingBuiltinsAreAddedWithoutDroppingAny) {
  std::vector<queue::Queue> queues;
  queue::complete_builtins(queues);
  EXPECT_EQ(queues, queue::builtin_queues());

  auto mine = queue::Queue::make("Night", false);
  mine.items = {4, 5};
  queues = {mine};
  queue::complete_builtins(queues);
  ASSERT_EQ(queues.size(), 2u);
  EXPECT_EQ(queues[0], mine);
  EXPECT_EQ(queues[1].name, "Synchronization queue");
  EXPECT_TRUE(queues[1].sync);

  auto three = std::vector<queue::Queue>{mine, mine, mine};
  queue::complete_builtins(three);
  EXPECT_EQ(three.size(), 3u);
}

TEST(Queue, RequeueFailedMovesTheIdToTheEnd) {
  auto q = queue::Queue::make("q", false);
  q.items = {1, 2, 3};
  queue::requeue_failed(q, 1);
  EXPECT_EQ(q.items, (std::vector<std::uint64_t>{2, 3, 1}));
  // Another queue's download stays out of this one.
  queue::requeue_failed(q, 9);
  EXPECT_EQ(q.items, (std::vector<std::uint64_t>{2, 3, 1}));
}

TEST(Queue, MembersFollowTheItems) {
  using State = queue::Member::State;
  const auto now = std::chrono::steady_clock::now();
  struct Case {
    std::optional<model::Status> status;  // none: no item with that id
    bool by_hand;
    State state;
  };
  using enum model::Status;
  const Case cases[] = {
      {Queued, false, State::Waiting}, {Stopped, false, State::Waiting},
      {Stopped, true, State::Held},    {Downloading, false, State::Running},
      {Complete, false, State::Done},  {std::nullopt, false, State::Done},
      {Error, false, State::Failed},
  };
  for (const auto& c : cases) {
    model::Item item;
    if (c.status) item.status = *c.status;
    const auto m = queue::member_of(c.status ? &item : nullptr, c.by_hand, std::nullopt, now);
    EXPECT_EQ(m.state, c.state);
    if (c.state == State::Failed) {
      EXPECT_EQ(m.attempts, 0u);
      EXPECT_EQ(m.last_failure, now - std::chrono::seconds(30));
    }
  }
}

}  // namespace

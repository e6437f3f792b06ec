#include "jvr_engine/download/shared.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "jvr_crash/logs/logs.hpp"
#include "jvr_test/temp_dir.hpp"

namespace jvr_engine::download {
namespace {

url::Url address() {
  return *url::Url::parse("http://example.test/file.bin");
}

TEST(Shared, AStartingSnapshotShowsOnlyTheAddress) {
  Shared shared(address());
  Snapshot s = shared.snapshot();
  EXPECT_EQ(s.state, RunState::Starting);
  EXPECT_EQ(s.url, address());
  EXPECT_TRUE(s.conns.empty());
  EXPECT_TRUE(s.events.empty());
  EXPECT_EQ(s.downloaded, 0u);
  EXPECT_EQ(s.resumable, Resumable::NotKnown);
  EXPECT_FALSE(s.size);
  EXPECT_FALSE(s.server);
}

// Sets up this process's log.
TEST(Shared, EveryStateChangeIsLoggedOnceWithTheHostAlone) {
  jvr_test::TempDir data;
  jvr_test::ScopedEnv level("JVR_LOG", "warn,jvr_engine::download=debug");
  jvr_crash::logs::init(data.path(), "jvr");
  Shared shared(*url::Url::parse("https://ann:secret@example.test/file.bin?token=abc"));
  shared.set_state(RunState::Verifying);
  shared.set_state(RunState::Verifying);
  shared.downloading("/tmp/file.bin", 10, true);
  shared.failed(Error(Error::Cancelled{}), "Cancelled");
  jvr_crash::logs::flush(std::chrono::seconds(60));

  std::vector<std::string> changes;
  for (const std::string& line : jvr_crash::logs::tail(data.path(), "jvr", 50)) {
    EXPECT_EQ(line.find("secret"), std::string::npos) << line;
    EXPECT_EQ(line.find("token"), std::string::npos) << line;
    const auto at = line.find("run state: ");
    if (at != std::string::npos) changes.push_back(line.substr(at));
  }
  const std::vector<std::string> expected = {
      "run state: starting -> verifying for example.test",
      "run state: verifying -> downloading for example.test",
      "run state: downloading -> failed for example.test",
  };
  EXPECT_EQ(changes, expected);
}

TEST(Shared, KeepsTheNewestFiftyEventsAndNeverRestartsTheirNumbers) {
  Shared shared(address());
  for (int i = 1; i <= 51; ++i)
    shared.event("event " + std::to_string(i));
  Snapshot s = shared.snapshot();
  ASSERT_EQ(s.events.size(), 50u);
  EXPECT_EQ(s.events.front().number, 2u);
  EXPECT_EQ(s.events.front().text, "event 2");
  EXPECT_EQ(s.events.back().number, 51u);
  shared.event("next");
  EXPECT_EQ(shared.snapshot().events.back().number, 52u);
}

TEST(Shared, DownloadingTellsWhetherTheDownloadCanBeResumed) {
  struct Case {
    std::optional<std::uint64_t> size;
    bool ranges;
    Resumable resumable;
  };
  const Case cases[] = {{100, true, Resumable::Yes},
                        {100, false, Resumable::NotKnown},
                        {std::nullopt, false, Resumable::No}};
  for (const Case& c : cases) {
    Shared shared(address());
    shared.downloading("/tmp/x", c.size, c.ranges);
    Snapshot s = shared.snapshot();
    EXPECT_EQ(s.resumable, c.resumable);
    EXPECT_EQ(s.state, RunState::Downloading);
    EXPECT_EQ(s.path, std::filesystem::path("/tmp/x"));
    EXPECT_EQ(s.size, c.size);
  }
}

TEST(Shared, RowsAreMadeOnFirstUseAndFinishedTogether) {
  Shared shared(address());
  shared.conn(2, [](ConnView& row) {
    row.status.value = ConnStatus::Receiving{};
    row.speed = 500;
  });
  shared.conn(0, [](ConnView& row) { row.status.value = ConnStatus::Failed{Error::ShortBody{}}; });
  shared.conn(1, [](ConnView& row) { row.status.value = ConnStatus::Limited{2, "example.test"}; });
  shared.conn(3, [](ConnView&) {});
  shared.every_byte_in();
  Snapshot s = shared.snapshot();
  ASSERT_EQ(s.conns.size(), 4u);
  EXPECT_EQ(s.conns[0].id, 2u);
  EXPECT_TRUE(s.conns[0].status.is<ConnStatus::Done>());
  EXPECT_EQ(s.conns[0].speed, 0u);
  EXPECT_TRUE(s.conns[1].status.is<ConnStatus::Failed>());
  EXPECT_TRUE(s.conns[2].status.is<ConnStatus::Limited>());
  EXPECT_TRUE(s.conns[3].status.is<ConnStatus::Done>());  // was Connecting
}

TEST(Shared, StatusTexts) {
  struct Case {
    ConnStatus::Variant status;
    std::string text;
  };
  const Case cases[] = {
      {ConnStatus::Connecting{}, "Connecting..."},
      {ConnStatus::Receiving{}, "Receiving data..."},
      {ConnStatus::Retrying{Error::Status{503}}, "Retrying: " + Error(Error::Status{503}).text()},
      {ConnStatus::Done{}, ""},
      {ConnStatus::Failed{Error::ShortBody{}}, "Error: " + Error(Error::ShortBody{}).text()},
      {ConnStatus::Limited{1, "a.test"}, "a.test allows 1 connection"},
      {ConnStatus::Limited{4, "a.test"}, "a.test allows 4 connections"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(ConnStatus{c.status}.text(), c.text);
}

TEST(Shared, WithAPlannerTheSnapshotCountsDiskAndMemoryFromThePlanner) {
  Shared shared(address());
  planner::Planner plan(1000, 100);
  ASSERT_TRUE(plan.assign(0, false, 0));
  ASSERT_TRUE(plan.claim(0, 0, 300));
  plan.commit(0, 250);
  shared.set_planner(std::move(plan));
  shared.hold_unwritten(50);
  // A stale copy in the progress record must not count.
  shared.with_progress([](Snapshot& s) { s.segments.push_back(SegmentView{0, 999, 1000}); });
  Snapshot s = shared.snapshot();
  EXPECT_EQ(s.downloaded, 300u);
  ASSERT_FALSE(s.segments.empty());
  EXPECT_EQ(s.segments.front().start, 0u);
  EXPECT_EQ(s.segments.front().done, 250u);
}

TEST(Shared, VerifyingFractionNeverPassesOne) {
  Shared shared(address());
  shared.downloading("/tmp/x", 100, true);
  shared.verifying();
  shared.hashed() = 50;
  EXPECT_DOUBLE_EQ(*shared.snapshot().fraction, 0.5);
  shared.hashed() = 150;
  EXPECT_DOUBLE_EQ(*shared.snapshot().fraction, 1.0);
}

TEST(Shared, TheServerRecordIsSetOnce) {
  Shared shared(address());
  EXPECT_FALSE(shared.server());
  server::ServerSeen first;
  first.set_proxied(true);
  shared.set_server(first);
  server::ServerSeen second;
  server::ServerSeen held = shared.set_server(second);
  EXPECT_TRUE(held.seen().proxied);
  EXPECT_TRUE(shared.server_record().seen().proxied);
}

TEST(Shared, SnapshotsWhileRowsAndEventsChangeFromOtherThreads) {
  Shared shared(address());
  shared.set_planner(planner::Planner(1 << 20, 1024));
  std::vector<std::jthread> writers;
  for (std::uint32_t id = 0; id < 4; ++id) {
    writers.emplace_back([&shared, id] {
      for (int i = 0; i < 500; ++i) {
        shared.conn(id, [](ConnView& row) { row.received += 1; });
        shared.event("x");
        shared.with_planner([](planner::Planner& p) { return p.active_workers(); });
      }
    });
  }
  for (int i = 0; i < 200; ++i)
    (void)shared.snapshot();
  writers.clear();
  Snapshot s = shared.snapshot();
  ASSERT_EQ(s.conns.size(), 4u);
  for (const ConnView& row : s.conns)
    EXPECT_EQ(row.received, 500u);
  EXPECT_EQ(s.events.back().number, 2000u);
}

// The connection rows a window shows: what each connection does now, and only those that
// took part.
ConnView shown_row(std::uint32_t id, ConnStatus::Variant status, std::uint64_t received,
                   std::uint64_t speed = 0) {
  return ConnView{ConnStatus{std::move(status)}, received, speed, id};
}

TEST(ShownConns, EachRowSaysWhatItsConnectionDoesNow) {
  const Error refused = Error::ShortBody{};
  struct Case {
    const char* what;
    RunState state;
    std::vector<ConnView> rows;
    std::vector<std::string> texts;  // the shown rows' texts, in order
  };
  const Case cases[] = {
      {"a failed run's connections at work say its error",
       RunState::Failed,
       {shown_row(0, ConnStatus::Receiving{}, 4096, 900),
        shown_row(1, ConnStatus::Connecting{}, 0)},
       {ConnStatus{ConnStatus::Failed{refused}}.text(),
        ConnStatus{ConnStatus::Failed{refused}}.text()}},
      {"a stopped run connects and receives no more",
       RunState::Stopped,
       {shown_row(0, ConnStatus::Receiving{}, 4096, 900),
        shown_row(1, ConnStatus::Retrying{refused}, 10)},
       {"", ""}},
      {"workers that ended without a byte are no connections",
       RunState::Downloading,
       {shown_row(0, ConnStatus::Receiving{}, 4096, 900), shown_row(1, ConnStatus::Done{}, 0),
        shown_row(2, ConnStatus::Done{}, 0), shown_row(3, ConnStatus::Done{}, 0)},
       {"Receiving data..."}},
      {"an ended run drops the rows that never connected",
       RunState::Complete,
       {shown_row(0, ConnStatus::Done{}, 8192), shown_row(1, ConnStatus::Connecting{}, 0)},
       {""}},
      {"bytes that flow are received whatever the worker set last",
       RunState::Downloading,
       {shown_row(0, ConnStatus::Connecting{}, 300, 1200),
        shown_row(1, ConnStatus::Connecting{}, 0)},
       {"Receiving data...", "Connecting..."}},
      {"a host that allows one connection shows one",
       RunState::Downloading,
       {shown_row(0, ConnStatus::Receiving{}, 4096, 900),
        shown_row(1, ConnStatus::Limited{1, "example.test"}, 0),
        shown_row(2, ConnStatus::Limited{1, "example.test"}, 0),
        shown_row(3, ConnStatus::Limited{1, "example.test"}, 2048)},
       {"Receiving data...", "example.test allows 1 connection"}},
      {"a connection's own failure stays",
       RunState::Failed,
       {shown_row(1, ConnStatus::Failed{Error::Cancelled{}}, 0)},
       {ConnStatus{ConnStatus::Failed{Error::Cancelled{}}}.text()}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Snapshot s;
    s.state = c.state;
    if (c.state == RunState::Failed) s.error = refused;
    s.conns = c.rows;
    std::vector<std::string> texts;
    for (const ConnView& row : shown_conns(s)) {
      texts.push_back(row.status.text());
      if (c.state != RunState::Downloading) {
        EXPECT_EQ(row.speed, 0u);
      }
    }
    EXPECT_EQ(texts, c.texts);
  }
}

}  // namespace
}  // namespace jvr_engine::download

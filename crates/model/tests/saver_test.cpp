#include "skerrydownloadmanager/store/saver.hpp"

#include <condition_variable>
#include <mutex>
#include <optional>
#include <vector>

#include <gtest/gtest.h>

namespace {

namespace store = skerrydownloadmanager::store;
using jvr_platform::IoError;

// A write operation that records what it wrote and can hold a write until released.
class Recorder {
 public:
  store::Saver::Write op() {
    return [this](const std::filesystem::path&, const store::Encoded& pieces) {
      const std::string bytes = pieces.joined();
      std::unique_lock lock(lock_);
      started_.push_back(bytes);
      changed_.notify_all();
      changed_.wait(lock, [&] { return !hold_; });
      if (bytes.starts_with("fail")) {
        return jvr_platform::IoResult<void>(std::unexpected(
            IoError::with(std::make_error_code(std::errc::no_space_on_device), "disk full")));
      }
      return jvr_platform::IoResult<void>{};
    };
  }
  void hold() {
    std::lock_guard lock(lock_);
    hold_ = true;
  }
  void release() {
    std::lock_guard lock(lock_);
    hold_ = false;
    changed_.notify_all();
  }
  void wait_started(std::size_t n) {
    std::unique_lock lock(lock_);
    changed_.wait(lock, [&] { return started_.size() >= n; });
  }
  std::vector<std::string> written() {
    std::lock_guard lock(lock_);
    return started_;
  }

 private:
  std::mutex lock_;
  std::condition_variable changed_;
  std::vector<std::string> started_;
  bool hold_ = false;
};

TEST(Saver, OnlyTheNewestPendingWriteIsWritten) {
  Recorder rec;
  auto saver = store::Saver::writing("list saver", rec.op());
  rec.hold();
  saver.queue("/l", "first");
  rec.wait_started(1);
  saver.queue("/l", "second");
  saver.queue("/l", "third");
  EXPECT_EQ(saver.queue("/l", "fourth"), 4u);
  rec.release();
  saver.flush();
  EXPECT_EQ(rec.written(), (std::vector<std::string>{"first", "fourth"}));
  // The fourth write holds what the dropped second and third held.
  EXPECT_EQ(saver.outcome(), (store::Saver::Outcome{std::nullopt, 4}));
  EXPECT_EQ(saver.outcome(), std::nullopt);
}

TEST(Saver, FlushWaitsForTheRunningAndThePendingWrite) {
  Recorder rec;
  auto saver = store::Saver::writing("list saver", rec.op());
  saver.flush();  // nothing to wait for
  EXPECT_EQ(saver.outcome(), std::nullopt);
  rec.hold();
  saver.queue("/l", "running");
  rec.wait_started(1);
  saver.queue("/l", "pending");
  rec.release();
  saver.flush();
  EXPECT_EQ(rec.written(), (std::vector<std::string>{"running", "pending"}));
}

TEST(Saver, PiecesAreWrittenAsOneText) {
  Recorder rec;
  auto saver = store::Saver::writing("list saver", rec.op());
  store::Encoded pieces;
  pieces.add("{\"items\": [");
  const auto kept = std::make_shared<const std::string>(",{\"id\": 1}");
  // A piece may be a part of the text its owner keeps.
  pieces.add(kept, std::string_view(*kept).substr(1));
  pieces.add(kept, *kept);
  pieces.add("]}");
  saver.queue("/l", std::move(pieces));
  saver.flush();
  EXPECT_EQ(rec.written(), std::vector<std::string>{R"({"items": [{"id": 1},{"id": 1}]})"});
}

TEST(Saver, PiecesStillComingAreWrittenWholeOrTheirWriteEndsWithoutAResult) {
  struct Case {
    const char* name;
    bool ends;
    std::vector<std::string> written;
    std::optional<store::Saver::Outcome> outcome;
  };
  const std::vector<Case> cases{
      {"ended", true, {"head,tail"}, store::Saver::Outcome{std::nullopt, 1}},
      // The encoder that gave up tells its owner itself; the saver has nothing to say.
      {"abandoned", false, {""}, std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Recorder rec;
    auto saver = store::Saver::writing("list saver", rec.op());
    {
      store::Encoded pieces;
      pieces.add("head,");
      EXPECT_EQ(saver.queue("/l", pieces.handed_on()), 1u);
      pieces.add("tail");
      if (c.ends) pieces.end();
    }
    saver.flush();
    EXPECT_EQ(rec.written(), c.written);
    EXPECT_EQ(saver.outcome(), c.outcome);
    // The next write is written and reported as ever.
    saver.queue("/l", "next");
    saver.flush();
    EXPECT_EQ(saver.outcome(), (store::Saver::Outcome{std::nullopt, 2}));
  }
}

TEST(Saver, TheNewestResultReplacesAnUntakenOne) {
  Recorder rec;
  auto saver = store::Saver::writing("list saver", rec.op());
  saver.queue("/l", "fail once");
  saver.flush();
  saver.queue("/l", "fine");
  saver.flush();
  EXPECT_EQ(saver.outcome().value_or(store::Saver::Outcome{"none"}).error, std::nullopt);

  saver.queue("/l", "fail again");
  saver.flush();
  EXPECT_EQ(saver.outcome().value_or(store::Saver::Outcome{}).error, "disk full");
}

TEST(Saver, APendingWriteIsDoneWhenTheOwnerGoes) {
  Recorder rec;
  {
    auto saver = store::Saver::writing("list saver", rec.op());
    rec.hold();
    saver.queue("/l", "running");
    rec.wait_started(1);
    saver.queue("/l", "last");
    rec.release();
  }
  EXPECT_EQ(rec.written(), (std::vector<std::string>{"running", "last"}));
}

}  // namespace

namespace {

TEST(Saver, BoundedFlushGivesUpOnAWriteThatHangsAndSeesItEndLater) {
  Recorder rec;
  auto saver = store::Saver::writing("list saver", rec.op());
  rec.hold();
  saver.queue("/l", "stuck");
  rec.wait_started(1);
  EXPECT_FALSE(saver.flush_for(std::chrono::milliseconds(20)));
  rec.release();
  EXPECT_TRUE(saver.flush_for(std::chrono::minutes(1)));
  EXPECT_EQ(rec.written(), std::vector<std::string>{"stuck"});
}

}  // namespace

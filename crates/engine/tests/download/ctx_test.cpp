/*
 * Checks the pieces of a run context that connections share, using contexts that never send a
 * request. Content-Range parsing and range formatting are tested as plain functions. The rest
 * looks at state on one Ctx: the first report on ranges, the target's generation, the kept wake-up
 * and the refresh gate. Coroutines run on a two-thread runtime, either blocked on or spawned on
 * strands of their own.
 */
#include "download/transfer/ctx.hpp"

#include <gtest/gtest.h>

#include <asio/co_spawn.hpp>
#include <asio/detached.hpp>
#include <asio/strand.hpp>
#include <atomic>
#include <chrono>
#include <memory>
#include <string>

#include "ctx_fixture.hpp"
#include "download/cancellable.hpp"
#include "jvr_engine/rt/runtime.hpp"

namespace jvr_engine::download {
namespace {

using namespace std::chrono_literals;

TEST(ContentRange, ReadsTheHeaderOrRefusesIt) {
  struct Case {
    std::optional<std::string> value;
    std::optional<ContentRange> range;
  };
  // Spaces around the numbers and a leading plus are accepted, and a star as the total reads as no
  // total. The unit must be lower case and followed by a space, so both "Bytes 0-99/100" and
  // "bytes=0-99/100" are refused.
  const Case cases[] = {
      {"bytes 0-99/100", ContentRange{0, 99, 100}},
      {"bytes 0-99/*", ContentRange{0, 99, std::nullopt}},
      {"bytes +5-99/100", ContentRange{5, 99, 100}},
      {"bytes  7 - 9 / 10 ", ContentRange{7, 9, 10}},
      {"Bytes 0-99/100", std::nullopt},
      {"bytes=0-99/100", std::nullopt},
      {"bytes 0-99", std::nullopt},
      {"bytes -5-99/100", std::nullopt},
      {"bytes 0-99/abc", std::nullopt},
      {"bytes 0-99/10\x01", std::nullopt},
      {std::nullopt, std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.value.value_or("(missing)"));
    http::Headers headers;
    if (c.value) headers.set("Content-Range", *c.value);
    auto got = parse_content_range(headers);
    if (c.range) {
      ASSERT_TRUE(got);
      EXPECT_EQ(*got, *c.range);
    } else {
      ASSERT_FALSE(got);
      const auto* bad = got.error().get_if<Error::BadRange>();
      ASSERT_NE(bad, nullptr);
      // Unreadable text is not repeated in the error.
      const bool visible = c.value && c.value->find('\x01') == std::string::npos;
      EXPECT_EQ(bad->text, visible ? *c.value : "");
    }
  }
}

// The argument is a count but the header's last position is inclusive, so a count of 1 gives 0-0.
TEST(ContentRange, RangeValueAsksForTheFirstBytes) {
  EXPECT_EQ(range_value(1), "bytes=0-0");
  EXPECT_EQ(range_value(10'485'760), "bytes=0-10485759");
}

class CtxTest : public ::testing::Test {
 protected:
  rt::Runtime runtime_{2};

  std::shared_ptr<Ctx> make() {
    return testing::idle_ctx(runtime_, *url::Url::parse("http://example.test/f"), 100);
  }
};

TEST_F(CtxTest, TheFirstReportOnRangesStandsAndAloneTouchesTheSnapshot) {
  auto ctx = make();
  ctx->learn_ranges(false);
  // Puts a marker in the snapshot after the first report, so a write by the second one would show.
  ctx->shared->with_progress([](Snapshot& s) { s.resumable = Resumable::NotKnown; });
  ctx->learn_ranges(true);
  EXPECT_EQ(ctx->ranges.load(), Ranges::Refused);
  EXPECT_EQ(ctx->shared->snapshot().resumable, Resumable::NotKnown);
}

TEST_F(CtxTest, ReplacingTheTargetRaisesItsGeneration) {
  auto ctx = make();
  EXPECT_EQ(ctx->target().generation, 0u);
  ctx->replace_target(http::Headers(), *url::Url::parse("http://other.test/g"), std::nullopt);
  Target t = ctx->target();
  EXPECT_EQ(t.generation, 1u);
  EXPECT_EQ(t.url.host(), "other.test");
}

TEST_F(CtxTest, AWakeUpGivenWhileNobodyWaitsIsKeptForTheNextWait) {
  auto ctx = make();
  ctx->ranges_proven.notify();
  ctx->ranges_proven.notify();  // folds into the kept one
  // The context comes in as a parameter, not a capture, because a coroutine keeps its parameters
  // in its own frame while captures live in the lambda object.
  auto once = [](std::shared_ptr<Ctx> c) -> asio::awaitable<bool> {
    auto waiting = c->ranges_proven.wait();
    co_return co_await rt::with_timeout(std::move(waiting), 2s);
  };
  EXPECT_TRUE(runtime_.block_on(once(ctx)));
  // Two notifies left a single wake-up and the first wait used it, so this one runs into its
  // timeout.
  EXPECT_FALSE(runtime_.block_on([](std::shared_ptr<Ctx> c) -> asio::awaitable<bool> {
    auto waiting = c->ranges_proven.wait();
    co_return co_await rt::with_timeout(std::move(waiting), 100ms);
  }(ctx)));
}

TEST_F(CtxTest, TheRefreshGateLetsOneHolderInAtATime) {
  auto ctx = make();
  std::atomic<int> inside{0};
  std::atomic<int> most{0};
  std::atomic<int> finished{0};
  auto holder = [](std::shared_ptr<Ctx> c, std::atomic<int>* in, std::atomic<int>* top,
                   std::atomic<int>* done) -> asio::awaitable<void> {
    auto held = co_await c->refresh_gate.lock();
    int now = ++*in;
    if (now > *top) *top = now;
    // Suspends with the gate still held, which gives the other holders the chance to enter if the
    // gate let them.
    co_await rt::sleep_for(5ms);
    held.last_refresh() = RefreshGate::Clock::now();
    --*in;
    ++*done;
  };
  for (int i = 0; i < 6; ++i) {
    asio::co_spawn(asio::make_strand(runtime_.context()), holder(ctx, &inside, &most, &finished),
                   asio::detached);
  }
  // The holders are detached, so the test polls their count, for about two seconds at least before
  // giving up. Six turns of 5 ms one after another need about 30 ms.
  for (int i = 0; i < 400 && finished < 6; ++i)
    std::this_thread::sleep_for(5ms);
  EXPECT_EQ(finished.load(), 6);
  EXPECT_EQ(most.load(), 1);
}

}  // namespace
}  // namespace jvr_engine::download

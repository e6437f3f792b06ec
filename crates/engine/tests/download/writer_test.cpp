/*
 * Tests the path from received bytes to the part file. Bytes are pushed into fixed-size buffers,
 * or put into a sink, handed out and pushed back in place; full buffers are queued, send() starts
 * a batch, wait() records it, and step() and finish() drive both. A result is an error, an empty
 * value while the segment is unfinished, or the offset at which the segment ended. The tests
 * follow the counters of unwritten, done and received bytes beside the file itself, and also cover
 * the limits on memory and the pool that lends the buffers.
 */
#include "download/transfer/writer.hpp"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <asio/co_spawn.hpp>
#include <asio/strand.hpp>
#include <asio/use_future.hpp>
#include <atomic>
#include <cstring>
#include <future>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "ctx_fixture.hpp"
#include "download/transfer/ctx.hpp"
#include "fakes/fake_clock.hpp"
#include "fakes/faulty_file.hpp"
#include "jvr_engine/download/shared.hpp"
#include "jvr_engine/http/client.hpp"
#include "jvr_engine/planner/planner.hpp"
#include "jvr_engine/rt/runtime.hpp"
#include "jvr_engine/slowdisk/slowdisk.hpp"
#include "jvr_engine/url/url.hpp"
#include "jvr_test/temp_dir.hpp"

namespace {

using namespace std::chrono_literals;
using jvr_engine::download::Ctx;
using jvr_engine::download::Error;
using jvr_engine::download::kBatchSize;
using jvr_engine::download::kBufferSize;
using jvr_engine::download::Pace;
using jvr_engine::download::PartFile;
using jvr_engine::download::Shared;
using jvr_engine::download::Writer;
using jvr_engine::download::testing::idle_client;
using jvr_engine::fakes::FakeClock;
using jvr_engine::fakes::Faults;
using jvr_engine::fakes::FaultyFile;
using jvr_engine::planner::Planner;
using jvr_engine::planner::Segment;
using Result = std::expected<std::optional<std::uint64_t>, Error>;

constexpr std::uint64_t B = kBufferSize;

// The shift mixes in the higher bits of the offset. The product alone repeats every 256 bytes, so
// data displaced by a multiple of that would go unnoticed.
std::vector<std::uint8_t> pattern(std::uint64_t size) {
  std::vector<std::uint8_t> bytes(size);
  for (std::uint64_t i = 0; i < size; ++i) {
    bytes[i] = static_cast<std::uint8_t>((i * 131) ^ (i >> 9));
  }
  return bytes;
}

// Strings compare as whole files and may hold zero bytes, hence the explicit size.
std::string as_text(std::span<const std::uint8_t> bytes) {
  return std::string(reinterpret_cast<const char*>(bytes.data()), bytes.size());
}

// Pushes bytes in chunks of changing sizes, stepping after each, and finishes when no step
// reported the segment complete.
asio::awaitable<Result> deliver(Writer& writer, std::span<const std::uint8_t> bytes, Pace& pace) {
  // Odd and even sizes in turn, so that chunk ends drift over the buffer ends; 300,000 is larger
  // than one buffer.
  static constexpr std::size_t kSizes[] = {1'000, 70'001, 300'000, 16'384};
  std::size_t at = 0;
  std::size_t turn = 0;
  while (at < bytes.size()) {
    const std::size_t n = std::min(kSizes[turn++ % std::size(kSizes)], bytes.size() - at);
    writer.push(bytes.subspan(at, n));
    at += n;
    pace.bytes += n;
    Result stepped = co_await writer.step(pace);
    // Stops at the first error or at the end of the segment. Calling finish() after either would
    // lose the result already in hand.
    if (!stepped || *stepped) co_return stepped;
  }
  Result finished = co_await writer.finish(pace);
  co_return finished;
}

class WriterTest : public ::testing::Test {
 protected:
  // A fresh file for each test. When it cannot be opened, the fatal check keeps the test body from
  // running.
  void SetUp() override {
    part = std::make_shared<jvr_engine::disk::File>(open_part());
    ASSERT_TRUE(*part);
  }

  // No O_TRUNC: opening the file a second time within a test keeps what is already in it.
  jvr_platform::UniqueFd open_part() {
    const std::string path = (dir / "file.part").string();
    return jvr_platform::UniqueFd(::open(path.c_str(), O_RDWR | O_CREAT, 0600));
  }

  // The options of a writer whose time moves only when the test moves it.
  jvr_engine::download::Options on_fake_clock() {
    jvr_engine::download::Options options;
    options.clock = clock;
    return options;
  }

  // Replaces the shared state, so every call starts with zeroed counters and a new plan, and the
  // helpers below look at the newest context. It hands over the part file held at this moment, so
  // a test that wants a faulty file has to set it first.
  std::shared_ptr<Ctx> make_ctx(std::uint64_t size, jvr_engine::download::Options options = {}) {
    shared = std::make_shared<Shared>(*jvr_engine::url::Url::parse("http://127.0.0.1/file"));
    shared->set_planner(Planner(size, 1));
    return std::make_shared<Ctx>(std::move(options), idle_client(rt), part, shared,
                                 std::make_shared<jvr_engine::download::AsGet>(), size,
                                 jvr_engine::download::Target{}, jvr_engine::state::Validators{});
  }

  // A context whose worker 0 owns and claimed the whole file.
  std::shared_ptr<Ctx> claimed_ctx(std::uint64_t size, jvr_engine::download::Options options = {}) {
    auto ctx = make_ctx(size, std::move(options));
    claim_all(0);
    claim_rest(0);
    return ctx;
  }

  // Gives the worker the next free or split-off segment and claims all of it.
  jvr_engine::planner::Assignment claim_all(std::uint32_t worker) {
    // Only assigns the segment; claim_rest() does the claiming. Two connections must both be
    // assigned before either claims, as a segment claimed to its end leaves nothing to split off.
    return shared->with_planner([worker](Planner& planner) {
      auto given = planner.assign(worker, false, 0);
      EXPECT_TRUE(given.has_value());
      return *given;
    });
  }
  void claim_rest(std::uint32_t worker) {
    shared->with_planner([worker](Planner& planner) {
      for (const Segment& s : planner.segments()) {
        // Claims from the point already claimed up to the segment's end, in each segment the
        // worker owns. Free segments and those of other workers stay as they are.
        if (s.owner == worker) planner.claim(worker, s.claimed, s.end - s.claimed);
      }
    });
  }
  Segment segment_at(std::uint64_t start) {
    return shared->with_planner([start](Planner& planner) {
      for (const Segment& s : planner.segments()) {
        if (s.start == start) return s;
      }
      // Marks the test as failed but still returns an empty segment, so the checks after it report
      // their values too.
      ADD_FAILURE() << "no segment at " << start;
      return Segment{};
    });
  }
  // A worker without a row counts as having received nothing.
  std::uint64_t conn_received(std::uint32_t worker) {
    return shared->with_progress([worker](jvr_engine::download::Snapshot& s) {
      for (const auto& row : s.conns) {
        if (row.id == worker) return row.received;
      }
      return std::uint64_t{0};
    });
  }
  std::string on_disk() { return jvr_test::read_file(dir / "file.part"); }

  // Declared first and therefore destroyed last: the part file and the shared state go while the
  // runtime still exists.
  jvr_engine::rt::Runtime rt{2, 2};
  std::shared_ptr<FakeClock> clock = std::make_shared<FakeClock>();
  jvr_test::TempDir dir;
  PartFile part;
  std::shared_ptr<Shared> shared;
};

TEST_F(WriterTest, OneByteWaitsInTheBufferUntilFinishWritesIt) {
  auto ctx = make_ctx(1);
  claim_all(0);
  claim_rest(0);
  Writer writer(ctx, 0, 0);
  Pace pace;
  const std::uint8_t byte[] = {0x5a};
  writer.push(byte);
  // Counted as unwritten from the moment it is pushed, long before a write starts.
  EXPECT_EQ(shared->unwritten(), 1u);

  Result stepped = rt.block_on(writer.step(pace));
  ASSERT_TRUE(stepped.has_value());
  // One byte neither fills a buffer nor has waited for a second, so step() leaves it alone: next()
  // has moved to 1, pending() is still 0 and the file is empty.
  EXPECT_EQ(*stepped, std::nullopt);
  EXPECT_EQ(writer.pending(), 0u);
  EXPECT_EQ(writer.next(), 1u);
  EXPECT_EQ(on_disk(), "");

  Result finished = rt.block_on(writer.finish(pace));
  ASSERT_TRUE(finished.has_value());
  // The segment is complete at offset 1, so it is reported and, as the owner check shows, released
  // from its worker.
  EXPECT_EQ(*finished, std::optional<std::uint64_t>(1));
  EXPECT_EQ(on_disk(), "\x5a");
  const Segment s = segment_at(0);
  EXPECT_EQ(s.done, 1u);
  EXPECT_EQ(s.owner, std::nullopt);
  EXPECT_EQ(shared->unwritten(), 0u);
  EXPECT_EQ(conn_received(0), 1u);
}

TEST_F(WriterTest, FinishWithNothingPushedReportsNothing) {
  auto ctx = make_ctx(5);
  claim_all(0);
  Writer writer(ctx, 0, 0);
  Pace pace;
  Result finished = rt.block_on(writer.finish(pace));
  ASSERT_TRUE(finished.has_value());
  // No bytes means no progress and no end, but it is not an error either.
  EXPECT_EQ(*finished, std::nullopt);
  EXPECT_EQ(segment_at(0).done, 0u);
  EXPECT_EQ(on_disk(), "");
}

TEST_F(WriterTest, SixteenFullBuffersMakeOneBatchAndTheSeventeenthTheNext) {
  const auto data = pattern(17 * B);
  auto ctx = make_ctx(data.size());
  claim_all(0);
  claim_rest(0);
  Writer writer(ctx, 0, 0);
  writer.push(data);
  // All seventeen buffers are exactly full, so all of them are queued and the three figures agree.
  EXPECT_EQ(writer.pending(), 17 * B);
  EXPECT_EQ(writer.next(), 17 * B);
  EXPECT_EQ(writer.in_memory(), 17 * B);

  writer.send();
  Result first = rt.block_on(writer.wait());
  ASSERT_TRUE(first.has_value());
  // The first batch takes sixteen buffers. The segment ends at 17 * B, so no end is reported yet.
  EXPECT_EQ(*first, std::nullopt);
  EXPECT_EQ(writer.position(), kBatchSize);
  EXPECT_EQ(segment_at(0).done, kBatchSize);
  EXPECT_EQ(conn_received(0), kBatchSize);
  // Done, received and position move only with a finished batch; the seventeenth buffer still
  // counts as unwritten.
  EXPECT_EQ(shared->unwritten(), B);

  writer.send();
  Result second = rt.block_on(writer.wait());
  ASSERT_TRUE(second.has_value());
  EXPECT_EQ(*second, std::optional<std::uint64_t>(17 * B));
  EXPECT_EQ(on_disk(), as_text(data));
  EXPECT_EQ(shared->unwritten(), 0u);
}

TEST_F(WriterTest, AChunkAcrossABufferBoundaryQueuesTheFullBuffer) {
  const auto data = pattern(2 * B);
  auto ctx = make_ctx(data.size());
  claim_all(0);
  claim_rest(0);
  Writer writer(ctx, 0, 0);
  std::span<const std::uint8_t> bytes(data);
  writer.push(bytes.first(B - 10));
  // Ten bytes short of a full buffer: nothing is queued, although next() already counts them.
  EXPECT_EQ(writer.pending(), 0u);
  EXPECT_EQ(writer.next(), B - 10);

  writer.push(bytes.subspan(B - 10, 20));
  // The 20 bytes split: 10 fill the first buffer, which is queued, and 10 start the second.
  // in_memory() counts the second one whole, so B + 10 bytes take up 2 * B.
  EXPECT_EQ(writer.pending(), B);
  EXPECT_EQ(writer.next(), B + 10);
  EXPECT_EQ(writer.in_memory(), 2 * B);

  writer.push(bytes.subspan(B + 10));
  Pace pace;
  Result finished = rt.block_on(writer.finish(pace));
  ASSERT_TRUE(finished.has_value());
  EXPECT_EQ(*finished, std::optional<std::uint64_t>(2 * B));
  EXPECT_EQ(on_disk(), as_text(data));
}

TEST_F(WriterTest, ATrickleIsHandedOffOnceASecondHasPassed) {
  const auto data = pattern(10);
  auto ctx = make_ctx(data.size(), on_fake_clock());
  claim_all(0);
  claim_rest(0);
  Writer writer(ctx, 0, 0);
  Pace pace;
  std::span<const std::uint8_t> bytes(data);
  writer.push(bytes.first(1));
  ASSERT_TRUE(rt.block_on(writer.step(pace)).has_value());
  // No time has passed on the fake clock, so the byte stays in its open buffer.
  EXPECT_EQ(writer.pending(), 0u);

  clock->advance(1100ms);
  writer.push(bytes.subspan(1, 1));
  ASSERT_TRUE(rt.block_on(writer.step(pace)).has_value());
  // With more than a second gone, step() hands off the partly filled buffer with both its bytes. A
  // slow connection would otherwise keep bytes in memory until a whole buffer had come together.
  EXPECT_EQ(writer.pending(), 2u);
  EXPECT_EQ(writer.next(), 2u);

  writer.push(bytes.subspan(2));
  Result finished = rt.block_on(writer.finish(pace));
  ASSERT_TRUE(finished.has_value());
  EXPECT_EQ(*finished, std::optional<std::uint64_t>(10));
  EXPECT_EQ(on_disk(), as_text(data));
}

TEST_F(WriterTest, TwoConnectionsFillTheirOwnRangesOfOneFile) {
  const auto data = pattern(3 * 1024 * 1024 + 12'345);
  auto ctx = make_ctx(data.size());
  // The first call gives worker 0 the whole file, the second splits off its tail for worker 1.
  // Only then are both parts claimed.
  claim_all(0);
  const auto second = claim_all(1);
  claim_rest(0);
  claim_rest(1);
  ASSERT_GT(second.from, 0u);
  ASSERT_EQ(second.to, data.size());

  std::span<const std::uint8_t> bytes(data);
  Writer first_writer(ctx, 0, 0);
  // The start offset must be the beginning of the worker's own segment, as the writer counts its
  // file offsets from there.
  Writer second_writer(ctx, 1, second.from);
  Pace first_pace;
  Pace second_pace;
  // Each writer gets a strand of its own: its steps never overlap each other, while the two
  // writers run side by side on the runtime's threads. The writers, paces and data outlive both
  // coroutines, because get() waits for them.
  auto first =
      asio::co_spawn(asio::make_strand(rt.context()),
                     deliver(first_writer, bytes.first(second.from), first_pace), asio::use_future);
  auto later = asio::co_spawn(asio::make_strand(rt.context()),
                              deliver(second_writer, bytes.subspan(second.from), second_pace),
                              asio::use_future);
  Result first_end = first.get();
  Result second_end = later.get();

  ASSERT_TRUE(first_end.has_value());
  ASSERT_TRUE(second_end.has_value());
  // Each writer reports the end of its own segment as a file offset, not the number of bytes it
  // wrote.
  EXPECT_EQ(*first_end, std::optional<std::uint64_t>(second.from));
  EXPECT_EQ(*second_end, std::optional<std::uint64_t>(data.size()));
  EXPECT_EQ(on_disk(), as_text(data));
  EXPECT_EQ(segment_at(0).done, second.from);
  EXPECT_EQ(segment_at(second.from).done, data.size());
  EXPECT_EQ(conn_received(0), second.from);
  EXPECT_EQ(conn_received(1), data.size() - second.from);
  EXPECT_EQ(shared->unwritten(), 0u);
}

// The next request of a run fills the buffers the last one emptied; reusing them must not let
// either request's bytes stray.
TEST_F(WriterTest, ALaterWriterOfTheRunFillsTheBuffersAnEarlierOneEmptied) {
  const auto data = pattern(6 * B + 999);
  auto ctx = make_ctx(data.size());
  claim_all(0);
  claim_rest(0);
  std::span<const std::uint8_t> bytes(data);
  // Past three full buffers by 17 bytes, so the first writer ends with an open buffer and the
  // second begins in the middle of a buffer's worth of the file.
  const std::uint64_t half = 3 * B + 17;
  {
    Writer writer(ctx, 0, 0);
    Pace pace;
    auto sink = writer.sink();
    std::uint64_t put = 0;
    while (put < half) {
      const std::size_t n = std::min<std::uint64_t>(16'384, half - put);
      ASSERT_TRUE(sink->put(bytes.subspan(put, n)));
      put += n;
      // Pushing back the very span handed out accepts the bytes where they lie. This has to come
      // before the next hand-out, to keep them in file order.
      writer.push(sink->hand_out());
      ASSERT_TRUE(rt.block_on(writer.step(pace)).has_value());
    }
    ASSERT_TRUE(rt.block_on(writer.finish(pace)).has_value());
  }
  const std::size_t kept = ctx->blocks->spares();
  EXPECT_GT(kept, 0u);
  // The pool keeps emptied buffers for later writers, but no more than its limit for this number
  // of connections.
  EXPECT_LE(kept, jvr_engine::download::pool_spares(ctx->options.connections()));

  Writer writer(ctx, 0, half);
  Pace pace;
  writer.push(bytes.subspan(half, B));
  // The second writer draws on the kept buffers instead of asking for new memory.
  EXPECT_LT(ctx->blocks->spares(), kept);
  Result end = rt.block_on(deliver(writer, bytes.subspan(half + B), pace));
  ASSERT_TRUE(end.has_value());
  EXPECT_EQ(*end, std::optional<std::uint64_t>(data.size()));
  EXPECT_EQ(on_disk(), as_text(data));
  EXPECT_EQ(shared->unwritten(), 0u);
}

// The disk fills up or fails in the middle of the second batch: the first batch stays written
// and counted, the second is neither.
TEST_F(WriterTest, AFailedBatchKeepsTheLastWrittenOne) {
  struct Case {
    const char* name;
    Faults faults;
    bool disk_full;
  };
  const Case cases[] = {
      {"a full disk", {.room = kBatchSize + 1000, .error = ENOSPC}, true},
      {"an I/O error", {.room = kBatchSize + 1000, .error = EIO}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The faulty file must be in place before claimed_ctx() builds the context. Its room ends
    // 1,000 bytes into the second batch, so that batch starts well and then fails.
    part = std::make_shared<FaultyFile>(open_part(), c.faults);
    const auto data = pattern(17 * B);
    Writer writer(claimed_ctx(data.size()), 0, 0);
    writer.push(data);
    writer.send();
    ASSERT_TRUE(rt.block_on(writer.wait()).has_value());

    writer.send();
    Result failed = rt.block_on(writer.wait());
    ASSERT_FALSE(failed.has_value());
    EXPECT_EQ(failed.error().is<Error::DiskFull>(), c.disk_full) << failed.error().text();
    if (!c.disk_full) {
      const auto* io = failed.error().get_if<Error::Io>();
      ASSERT_NE(io, nullptr) << failed.error().text();
      EXPECT_EQ(io->error->code, std::errc::io_error);
    }
    EXPECT_EQ(writer.position(), kBatchSize);
    EXPECT_EQ(segment_at(0).done, kBatchSize);
    EXPECT_EQ(conn_received(0), kBatchSize);
    // The failed bytes are dropped from the count as well; left in, they would look like data
    // still on its way to the disk.
    EXPECT_EQ(shared->unwritten(), 0u);
  }
}

// A file system may write less than asked, even in the middle of a buffer; the rest of the batch
// follows at the right offset.
TEST_F(WriterTest, ShortWritesStillPutEveryByteInPlace) {
  // 100,003 bytes do not divide a buffer evenly, so the writes stop at changing places inside
  // buffers. The 5 bytes beyond the seventeenth buffer make the last one a partial one.
  part = std::make_shared<FaultyFile>(open_part(), Faults{.most_per_write = 100'003});
  const auto data = pattern(17 * B + 5);
  Pace pace;
  Writer writer(claimed_ctx(data.size()), 0, 0);
  Result end = rt.block_on(deliver(writer, data, pace));
  ASSERT_TRUE(end.has_value()) << end.error().text();
  EXPECT_EQ(*end, std::optional<std::uint64_t>(data.size()));
  EXPECT_EQ(on_disk(), as_text(data));
}

TEST_F(WriterTest, ADroppedWriterLeavesNoBytesCountedAsUnwritten) {
  const auto data = pattern(3 * B);
  auto ctx = make_ctx(data.size());
  claim_all(0);
  claim_rest(0);
  {
    Writer writer(ctx, 0, 0);
    writer.push(data);
    writer.send();
    // send() only starts the write; the bytes count as unwritten until wait() has its outcome.
    EXPECT_EQ(shared->unwritten(), 3 * B);
  }
  EXPECT_EQ(shared->unwritten(), 0u);
  // The batch may well have reached the disk, but without wait() it was never recorded. The
  // segment then stays unfinished and its bytes are fetched again, which costs time but no data.
  EXPECT_EQ(segment_at(0).done, 0u);
}

// The sink as a transfer uses it: bytes put in curl's pieces, handed out, pushed back in place.
TEST_F(WriterTest, BytesPutIntoTheSinkReachTheFileInOrder) {
  struct Case {
    const char* name;
    std::uint64_t size;
    std::size_t piece;      // as curl's write callback delivers them
    std::uint64_t refused;  // at the end, by the planner
  };
  const Case cases[] = {
      {"pieces across buffer boundaries", 3 * B + 5'000, 16'384, 0},
      {"uneven pieces, several per hand-out", 5 * B + 1, 10'007, 0},
      {"the planner takes part of the last hand-out", 2 * B + 700, 16'384, 300},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const auto data = pattern(c.size);
    // The plan covers only the bytes the planner grants. In the last case that is 2 * B + 400 of 2
    // * B + 700.
    const std::uint64_t kept = c.size - c.refused;
    Writer writer(claimed_ctx(kept), 0, 0);
    auto sink = writer.sink();
    Pace pace;
    std::span<const std::uint8_t> bytes(data);
    std::uint64_t put = 0;
    std::uint64_t pushed = 0;
    // A success without an end, so that the loop condition can look inside it before the first
    // step.
    Result end = std::nullopt;
    while (pushed < kept && !*end) {
      // The transfer puts until the sink is full, then the reader takes what was handed out.
      while (put < c.size) {
        const std::size_t n = std::min<std::uint64_t>(c.piece, c.size - put);
        // A refused piece is not lost: put stays where it was, and the same bytes are offered
        // again after the next hand-out.
        if (!sink->put(bytes.subspan(put, n))) break;
        put += n;
      }
      const std::span<const std::uint8_t> piece = sink->hand_out();
      ASSERT_FALSE(piece.empty());
      // Handed-out bytes follow on exactly from the last ones pushed, whatever the sizes in which
      // they were put.
      EXPECT_EQ(as_text(piece), as_text(bytes.subspan(pushed, piece.size())));
      const std::uint64_t take = std::min<std::uint64_t>(piece.size(), kept - pushed);
      // Accepts only the front part when the plan ends inside the piece; the bytes behind it must
      // not reach the file.
      writer.push(piece.first(take));
      pushed += take;
      pace.bytes += take;
      end = rt.block_on(writer.step(pace));
      ASSERT_TRUE(end.has_value());
    }
    if (!*end) end = rt.block_on(writer.finish(pace));
    ASSERT_TRUE(end.has_value());
    EXPECT_EQ(*end, std::optional<std::uint64_t>(kept));
    EXPECT_EQ(on_disk(), as_text(bytes.first(kept)));
    EXPECT_EQ(shared->unwritten(), 0u);
    // The cases share one part file. The third is shorter than the second, whose tail would
    // otherwise still be there when the contents are compared.
    ASSERT_EQ(::ftruncate(part->get(), 0), 0);
  }
}

TEST_F(WriterTest, TheSecondsHandOffKeepsWhatLandedAfterTheReadersBytes) {
  const auto data = pattern(30);
  Writer writer(claimed_ctx(data.size(), on_fake_clock()), 0, 0);
  auto sink = writer.sink();
  Pace pace;
  std::span<const std::uint8_t> bytes(data);
  ASSERT_TRUE(sink->put(bytes.first(10)));
  writer.push(sink->hand_out());
  // These 20 bytes land in the same buffer behind the 10 the reader has accepted, but are not
  // handed out yet.
  ASSERT_TRUE(sink->put(bytes.subspan(10)));
  clock->advance(1100ms);
  ASSERT_TRUE(rt.block_on(writer.step(pace)).has_value());
  // Only the accepted 10 bytes are handed off. Queuing the other 20 with them would write bytes
  // the reader has not accepted, and dropping them would leave a hole at offset 10.
  EXPECT_EQ(writer.pending(), 10u);

  const std::span<const std::uint8_t> rest = sink->hand_out();
  EXPECT_EQ(as_text(rest), as_text(bytes.subspan(10)));
  writer.push(rest);
  Result finished = rt.block_on(writer.finish(pace));
  ASSERT_TRUE(finished.has_value());
  EXPECT_EQ(*finished, std::optional<std::uint64_t>(30));
  EXPECT_EQ(on_disk(), as_text(data));
}

TEST_F(WriterTest, TheSinkTakesItsShareAheadOfTheReaderAndClosesWithTheWriter) {
  // One buffer ahead for a few connections; many share 2 MiB, half a buffer of the run at the
  // least, whose buffers are smaller beyond sixteen connections. Past its share a connection
  // lands up to 128 KiB while the run has room.
  const struct {
    std::uint32_t connections;
    std::size_t room;
    std::size_t most;
  } cases[] = {{1, B, B}, {4, B, B}, {8, B, B}, {16, B / 2, B / 2}, {32, B / 4, B / 2}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.connections);
    // 2 MiB over 16 connections is 131,072 bytes each, half a full-size buffer. Over 32 it is
    // 65,536, and the limit with the run's room stays at 131,072.
    EXPECT_EQ(jvr_engine::download::ahead_cap(c.connections,
                                              jvr_engine::download::block_size(c.connections)),
              c.room);
    EXPECT_EQ(jvr_engine::download::ahead_most(c.connections,
                                               jvr_engine::download::block_size(c.connections)),
              c.most);
    jvr_engine::download::Options options;
    options.connection_count = c.connections;
    const auto data = pattern(c.most + 1);
    auto ctx = make_ctx(data.size(), options);
    std::shared_ptr<jvr_engine::http::BodySink> sink;
    {
      Writer writer(ctx, 0, 0);
      sink = writer.sink();
      std::span<const std::uint8_t> bytes(data);
      ASSERT_TRUE(sink->put(bytes.first(c.room)));
      if (c.most > c.room) {
        // With its share used up the sink reports no room, yet a put may still succeed out of the
        // room of the whole run.
        EXPECT_FALSE(sink->room());
        ASSERT_TRUE(sink->put(bytes.subspan(c.room, c.most - c.room)));
      }
      // A single byte over the limit is refused.
      EXPECT_FALSE(sink->put(bytes.subspan(c.most)));
      EXPECT_FALSE(sink->room());
      // Bytes in the sink do not move the writer; only pushing them does.
      EXPECT_EQ(writer.next(), 0u);
      // Handed out and taken, the bytes free their room.
      for (auto piece = sink->hand_out(); !piece.empty(); piece = sink->hand_out()) {
        writer.push(piece);
      }
      EXPECT_TRUE(sink->room());
      EXPECT_EQ(writer.next(), c.most);
      EXPECT_TRUE(sink->open());
    }
    // The transfer may hold the sink longer than the writer lives. From then on the sink is closed
    // and refuses bytes instead of touching the writer's buffers.
    EXPECT_FALSE(sink->open());
    EXPECT_FALSE(sink->put(std::span<const std::uint8_t>(data).first(1)));
    EXPECT_EQ(shared->unwritten(), 0u);
  }
}

// What the connections land past their shares comes out of one room for the run, 1 MiB: once
// the others hold it, a connection lands its own share and no more.
TEST_F(WriterTest, ASinkLandsPastItsShareOnlyIntoTheRunsRoom) {
  jvr_engine::download::Options options;
  options.connection_count = 32;
  const std::size_t share =
      jvr_engine::download::ahead_cap(32, jvr_engine::download::block_size(32));
  const std::size_t most =
      jvr_engine::download::ahead_most(32, jvr_engine::download::block_size(32));
  const auto data = pattern(most);
  std::span<const std::uint8_t> bytes(data);
  auto ctx = make_ctx(data.size(), options);
  std::vector<std::unique_ptr<Writer>> past;
  std::unique_ptr<Writer> refused;
  while (!refused) {
    // Ends the loop with a failure if the room were never used up.
    ASSERT_LT(past.size(), 64u);
    // All writers use the one context, so they draw on the same room. None of them writes to the
    // disk here, which is why they can all start at offset 0.
    auto writer = std::make_unique<Writer>(ctx, static_cast<std::uint32_t>(past.size()), 0);
    ASSERT_TRUE(writer->sink()->put(bytes.first(share)));
    if (writer->sink()->put(bytes.subspan(share))) {
      past.push_back(std::move(writer));
    } else {
      refused = std::move(writer);
    }
  }
  // Each writer takes 131,072 - 65,536 = 65,536 bytes beyond its share. Sixteen of them use up
  // 1,048,576 exactly, and the seventeenth is refused.
  EXPECT_LE(past.size() * (most - share), 1'048'576u);
  EXPECT_GT((past.size() + 1) * (most - share), 1'048'576u);
  // A writer that goes gives its room back to the run.
  past.pop_back();
  // The same put that was refused above now fits, as one writer's 65,536 bytes are free again.
  EXPECT_TRUE(refused->sink()->put(bytes.subspan(share)));
}

// Past 32 connections the run's twelve buffers go round: a connection that finds none waits for
// the word that one is its own, and one that holds bytes it accepted owes them to the disk.
TEST_F(WriterTest, PastThirtyTwoConnectionsTheBuffersAreTakenInTurns) {
  jvr_engine::download::Options options = on_fake_clock();
  options.connection_count = 64;
  const auto data = pattern(B);
  // A quarter of a buffer is enough to make each writer take a whole one.
  const std::span<const std::uint8_t> piece = std::span<const std::uint8_t>(data).first(B / 4);
  auto ctx = make_ctx(data.size(), options);
  ASSERT_TRUE(ctx->blocks->bounded());
  ASSERT_EQ(ctx->blocks->block_size(), B);

  std::vector<std::unique_ptr<Writer>> holding;
  // Twelve writers, one buffer each: the pool is now empty.
  for (std::uint32_t i = 0; i < 12; ++i) {
    holding.push_back(std::make_unique<Writer>(ctx, i, 0));
    ASSERT_TRUE(holding.back()->sink()->put(piece)) << i;
  }
  Writer late(ctx, 12, 0);
  const auto late_sink = late.sink();
  std::atomic<int> late_woken{0};
  late_sink->on_room([&] { ++late_woken; });
  EXPECT_FALSE(late_sink->put(piece));
  // Starved means it has no buffer at all. It is not stuck and owes nothing, because it holds no
  // accepted bytes that could be written to free one.
  EXPECT_TRUE(late_sink->starved());
  EXPECT_FALSE(late_sink->stuck());
  EXPECT_FALSE(late_sink->room());
  EXPECT_FALSE(late.owes_buffer());

  // A writer that goes gives its buffer to the one waiting, which hears of it.
  holding.erase(holding.begin());
  // The buffer goes straight to the one waiting, so the put below cannot lose it to another
  // connection.
  EXPECT_EQ(late_woken.load(), 1);
  EXPECT_TRUE(late_sink->room());
  EXPECT_TRUE(late_sink->put(piece));
  EXPECT_FALSE(late_sink->starved());
  // The buffer changed hands; no thirteenth was made.
  EXPECT_EQ(ctx->blocks->mapped(), 12u);

  // Refused with accepted bytes in its buffer, a connection is stuck: they go to the disk first.
  Writer& full = *holding.front();
  const auto full_sink = full.sink();
  std::atomic<int> full_woken{0};
  full_sink->on_room([&] { ++full_woken; });
  full.push(full_sink->hand_out());
  const std::span<const std::uint8_t> half = std::span<const std::uint8_t>(data).first(B / 2);
  ASSERT_TRUE(full_sink->put(half));
  full.push(full_sink->hand_out());
  // Three quarters of its buffer are accepted, and nobody has been refused on its account, so it
  // may keep filling.
  EXPECT_FALSE(full.owes_buffer());
  // Time that passes before the refusal. It must not count as waiting, so the wait told below is
  // 1100 ms and not 1110.
  clock->advance(10ms);
  // Half a buffer does not fit into the quarter that is left, and the pool has no other to give.
  EXPECT_FALSE(full_sink->put(half));
  EXPECT_TRUE(full_sink->stuck());
  // Being stuck wakes it at once: the way on is its own write, not a buffer from somebody else.
  EXPECT_EQ(full_woken.load(), 1);
  EXPECT_TRUE(full.owes_buffer());

  // One that holds accepted bytes through a second of silence owes them too.
  Writer& quiet = *holding.back();
  quiet.push(quiet.sink()->hand_out());
  EXPECT_FALSE(quiet.owes_buffer());
  clock->advance(1100ms);
  EXPECT_TRUE(quiet.owes_buffer());
  // The time a transfer waited for a buffer is told once, as it waits too.
  EXPECT_EQ(full.waited_for_buffer(), 1100ms);
  // Asking again at the same moment adds nothing, so a caller can sum the answers without counting
  // time twice.
  EXPECT_EQ(full.waited_for_buffer(), std::chrono::steady_clock::duration::zero());
  // It did wait for a buffer, but the clock did not move between its refusal and its turn.
  EXPECT_EQ(late.waited_for_buffer(), std::chrono::steady_clock::duration::zero());
}

TEST(RunBacklog, IsWhatTheConnectionsQueuedBesideTheirBuffersBefore) {
  struct Case {
    std::uint32_t connections;
    std::uint64_t run;
    std::uint64_t own;
  };
  // Each connection's backlog_cap less the buffer it fills, together; a connection holds its
  // backlog_cap, twice that past sixteen connections, where the buffers are small.
  const Case cases[] = {{0, 786'432, 1'048'576},  {1, 786'432, 1'048'576},
                        {4, 1'048'576, 524'288},  {16, 4'194'304, 524'288},
                        {64, 2'097'152, 131'072}, {500, 4'194'304, 131'072}};
  // For 4 connections: 4 * (524,288 - 262,144) = 1,048,576. For 64 with buffers of 32,768: 64 *
  // (65,536 - 32,768) = 2,097,152. The same sum for 500 would be 16,384,000, so the last row shows
  // the ceiling of 4,194,304. No connections count as one.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.connections);
    EXPECT_EQ(jvr_engine::download::run_backlog(c.connections,
                                                jvr_engine::download::block_size(c.connections)),
              c.run);
    EXPECT_EQ(jvr_engine::download::own_backlog(c.connections,
                                                jvr_engine::download::block_size(c.connections)),
              c.own);
  }
}

TEST_F(WriterTest, AWriterOverItsShareWaitsForTheDiskAndChargesThePace) {
  jvr_engine::download::Options options;
  options.connection_count = 128;  // a share of 2 MiB
  options.slow_disk = std::make_shared<jvr_engine::slowdisk::SlowDisk>(8 * 1024 * 1024, 0, 0ms);
  const auto data = pattern(6 * 1024 * 1024);
  auto ctx = make_ctx(data.size(), options);
  claim_all(0);
  claim_rest(0);
  Writer writer(ctx, 0, 0);
  Pace pace;
  std::span<const std::uint8_t> bytes(data);
  std::optional<std::uint64_t> end;
  // 6 MiB are 24 buffers, so the steps of eight end exactly at the end of the data and every
  // subspan stays within it.
  for (std::uint64_t at = 0; at < data.size() && !end; at += 8 * B) {
    writer.push(bytes.subspan(at, 8 * B));
    Result stepped = rt.block_on(writer.step(pace));
    ASSERT_TRUE(stepped.has_value());
    end = *stepped;
    // The share is 2 MiB, or 8 * B. Another 8 * B may just have been pushed, so at most twice the
    // share is held once step() returns.
    EXPECT_LE(writer.in_memory(), 16 * B);
  }
  // Time spent waiting for the disk is added to the pace, apart from the bytes counted there.
  EXPECT_GT(pace.waited, Pace::Clock::duration::zero());
  // A step may already have seen the segment end, and finish() is then not needed.
  if (!end) {
    Result finished = rt.block_on(writer.finish(pace));
    ASSERT_TRUE(finished.has_value());
    end = *finished;
  }
  EXPECT_EQ(end, std::optional<std::uint64_t>(data.size()));
  EXPECT_EQ(on_disk(), as_text(data));
  EXPECT_GE(options.slow_disk->stats().stalls, 1u);
}

// One connection may hold 256 MiB by its share, yet a slow disk holds it to a few MiB.
TEST_F(WriterTest, ASlowDiskHoldsEvenALoneConnectionToAFewMiB) {
  jvr_engine::download::Options options;
  options.connection_count = 1;
  options.slow_disk = std::make_shared<jvr_engine::slowdisk::SlowDisk>(8 * 1024 * 1024, 0, 0ms);
  const auto data = pattern(12 * 1024 * 1024);
  auto ctx = make_ctx(data.size(), options);
  claim_all(0);
  claim_rest(0);
  Writer writer(ctx, 0, 0);
  Pace pace;
  std::span<const std::uint8_t> bytes(data);
  std::optional<std::uint64_t> end;
  for (std::uint64_t at = 0; at < data.size() && !end; at += 8 * B) {
    writer.push(bytes.subspan(at, 8 * B));
    Result stepped = rt.block_on(writer.step(pace));
    ASSERT_TRUE(stepped.has_value());
    end = *stepped;
    // 1 MiB of backlog plus the 2 MiB of one push: 3 MiB, far below the 256 MiB that hold_cap()
    // allows a single connection.
    EXPECT_LE(writer.in_memory(),
              jvr_engine::download::backlog_cap(1, jvr_engine::download::block_size(1)) + 8 * B);
  }
  EXPECT_GT(pace.waited, Pace::Clock::duration::zero());
  if (!end) {
    Result finished = rt.block_on(writer.finish(pace));
    ASSERT_TRUE(finished.has_value());
    end = *finished;
  }
  EXPECT_EQ(end, std::optional<std::uint64_t>(data.size()));
  EXPECT_EQ(on_disk(), as_text(data));
}

TEST(WriteAllAt, WritesAtTheOffsetWithoutMovingTheFilePosition) {
  jvr_test::TempDir dir;
  const std::string path = (dir / "f").string();
  jvr_engine::disk::File fd(jvr_platform::UniqueFd(::open(path.c_str(), O_RDWR | O_CREAT, 0600)));
  ASSERT_TRUE(fd);
  const std::uint8_t later[] = {'w', 'x', 'y'};
  const std::uint8_t first[] = {'a', 'b'};
  // The later range goes first: bytes may arrive out of order, and the gap in front reads as zeros
  // until it is filled.
  ASSERT_TRUE(jvr_engine::download::write_all_at(fd, 5, later).has_value());
  ASSERT_TRUE(jvr_engine::download::write_all_at(fd, 0, first).has_value());
  // The position stays at 0, so connections that share the file cannot disturb each other's
  // offsets.
  EXPECT_EQ(::lseek(fd.get(), 0, SEEK_CUR), 0);
  // The length is given because the text holds zero bytes, at which a plain literal would end.
  EXPECT_EQ(jvr_test::read_file(dir / "f"), std::string("ab\0\0\0wxy", 8));

  // The empty buffer in the middle adds nothing and moves no offset: 1, 2 and 3 land at offsets 1,
  // 2 and 3.
  std::vector<std::vector<std::uint8_t>> buffers = {{'1', '2'}, {}, {'3'}};
  ASSERT_TRUE(jvr_engine::download::write_batches(fd, 1, buffers).has_value());
  EXPECT_EQ(jvr_test::read_file(dir / "f"), std::string("a123\0wxy", 8));
}

// More buffers than one system call takes, of uneven sizes: every byte lands at its offset.
TEST(WriteAllAt, ABatchOfManyBuffersLandsInOrder) {
  jvr_test::TempDir dir;
  const std::string path = (dir / "f").string();
  jvr_engine::disk::File fd(jvr_platform::UniqueFd(::open(path.c_str(), O_RDWR | O_CREAT, 0600)));
  ASSERT_TRUE(fd);
  std::vector<std::vector<std::uint8_t>> buffers;
  // The batch is written at offset 3, and the skipped bytes read back as zeros.
  std::string expected(3, '\0');
  // Linux takes at most 1,024 buffers in one call, so 2,500 need several. The sizes run from 0 to
  // 6, so empty buffers are mixed in.
  for (std::size_t i = 0; i < 2500; ++i) {
    std::vector<std::uint8_t> buffer(i % 7);
    for (std::uint8_t& b : buffer) {
      // The letter follows from the file offset, so a misplaced byte nearly always shows: offset 3
      // gets 'd', offset 29 again 'd'.
      b = static_cast<std::uint8_t>('a' + expected.size() % 26);
      expected.push_back(static_cast<char>(b));
    }
    buffers.push_back(std::move(buffer));
  }
  ASSERT_TRUE(jvr_engine::download::write_batches(fd, 3, buffers).has_value());
  EXPECT_EQ(jvr_test::read_file(dir / "f"), expected);
}

TEST(WriteAllAt, AFailedWriteIsTheSystemsError) {
  jvr_test::TempDir dir;
  const std::string path = (dir / "f").string();
  FaultyFile full(jvr_platform::UniqueFd(::open(path.c_str(), O_RDWR | O_CREAT, 0600)),
                  Faults{.room = 0, .error = ENOSPC});
  ASSERT_TRUE(full);
  const std::uint8_t bytes[] = {1, 2, 3};
  auto written = jvr_engine::download::write_all_at(full, 0, bytes);
  ASSERT_FALSE(written.has_value());
  EXPECT_TRUE(written.error().is(std::errc::no_space_on_device));
  // The system's code survives the write and turns into the download's own disk-full error only
  // here.
  EXPECT_TRUE(Error::from(written.error()).is<Error::DiskFull>());

  const std::vector<std::vector<std::uint8_t>> batch = {{1, 2}, {3}};
  auto batched = jvr_engine::download::write_batches(full, 0, batch);
  ASSERT_FALSE(batched.has_value());
  EXPECT_TRUE(batched.error().is(std::errc::no_space_on_device));
}

// 256 MiB divided by the connections, but never below 2 MiB: 8 get 33,554,432 each, and 500 get
// the floor because their even part would be only about 537,000. Zero counts as one.
TEST(HoldCap, SharesTheBacklogOverTheConnections) {
  struct Case {
    std::uint32_t connections;
    std::uint64_t cap;
  };
  const Case cases[] = {
      {1, 268'435'456}, {0, 268'435'456}, {8, 33'554'432}, {128, 2'097'152}, {500, 2'097'152},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.connections);
    EXPECT_EQ(jvr_engine::download::hold_cap(c.connections), c.cap);
  }
}

TEST(BacklogCap, IsAFewMiBAndNeverMoreThanTheShare) {
  struct Case {
    std::uint32_t connections;
    std::uint64_t cap;
  };
  // 1 MiB shared by the connections, between two of the run's buffers and one batch.
  const Case cases[] = {{0, 1'048'576}, {1, 1'048'576}, {2, 524'288}, {4, 524'288},  {8, 524'288},
                        {16, 524'288},  {32, 262'144},  {64, 65'536}, {128, 65'536}, {500, 65'536}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.connections);
    // For 4 connections the even part is 262,144, raised to two buffers of that size: 524,288. For
    // 64 it is 16,384, raised to two of the smaller buffers: 65,536.
    EXPECT_EQ(jvr_engine::download::backlog_cap(c.connections,
                                                jvr_engine::download::block_size(c.connections)),
              c.cap);
  }
}

TEST(BlockPool, ABoundedPoolGivesItsBuffersInTurnToThoseWaiting) {
  using jvr_engine::download::Block;
  using jvr_engine::download::RoomWaker;
  // No spares, buffers of 4,096 bytes and at most two of them. With the cap in force, spares() can
  // still rise to 1 at the end, as a buffer within the cap is kept.
  auto pool = std::make_shared<jvr_engine::download::BlockPool>(0, 4096, 2);
  std::optional<Block> a = pool->try_take();
  std::optional<Block> b = pool->try_take();
  ASSERT_TRUE(a && b);
  EXPECT_FALSE(pool->try_take());

  // The callback captures this, so a Waiting has to stay where it was made. One of them lives on
  // the heap so that it can go away while still in the line.
  struct Waiting {
    std::shared_ptr<RoomWaker> waker = std::make_shared<RoomWaker>();
    int woken = 0;
    Waiting() {
      waker->on_room([this] { ++woken; });
    }
  };
  Waiting first;
  auto gone = std::make_unique<Waiting>();
  Waiting third;
  EXPECT_TRUE(pool->wait(first.waker));
  EXPECT_TRUE(pool->wait(gone->waker));
  EXPECT_TRUE(pool->wait(third.waker));
  // Had this added a second place, the buffer freed later could go to the first waiter again
  // instead of the third.
  EXPECT_TRUE(pool->wait(first.waker));  // once in the line
  // Those waiting go first: nothing for a taker that did not wait.
  pool->give(std::move(*a));
  EXPECT_EQ(first.woken, 1);
  EXPECT_EQ(third.woken, 0);
  // The returned buffer is already set aside for the first waiter, even before it calls take().
  EXPECT_FALSE(pool->try_take());
  std::optional<Block> firsts = first.waker->take();
  ASSERT_TRUE(firsts);
  EXPECT_EQ(firsts->size, 0u);

  // A waiter gone is passed over; a buffer dropped instead of given makes room for a new one.
  gone.reset();
  // Destroying the buffer lowers the number mapped from 2 to 1, which leaves room for one new
  // buffer, and the third waiter is told of it.
  b.reset();
  EXPECT_EQ(third.woken, 1);
  std::optional<Block> thirds = third.waker->take();
  EXPECT_TRUE(thirds);
  EXPECT_EQ(pool->mapped(), 2u);

  // take() goes past the cap; that buffer goes back to the system, not to the spares.
  Block extra = pool->take();
  EXPECT_EQ(pool->mapped(), 3u);
  pool->give(std::move(extra));
  EXPECT_EQ(pool->mapped(), 2u);
  EXPECT_EQ(pool->spares(), 0u);
  pool->give(std::move(*firsts));
  // Now only the third waiter's buffer is out, so the returned one stays within the cap and is
  // kept.
  EXPECT_EQ(pool->spares(), 1u);
  EXPECT_TRUE(pool->try_take());
}

TEST(BlockPool, HandsOutKeptBuffersAgainAndKeepsNoMoreThanItsSpares) {
  jvr_engine::download::BlockPool pool(2);
  std::vector<jvr_engine::download::Block> taken;
  for (int i = 0; i < 3; ++i)
    taken.push_back(pool.take());
  std::vector<const std::uint8_t*> addresses;
  for (auto& block : taken) {
    // Gives the buffer a filled size, so the check below shows that the pool resets it.
    block.size = 7;
    addresses.push_back(block.bytes.get());
    // The first two fill the spares; the third finds no place and is let go. Only the first two
    // addresses can therefore come back.
    pool.give(std::move(block));
  }
  EXPECT_EQ(pool.spares(), 2u);
  // The last two given are the ones kept, emptied.
  for (int i = 0; i < 2; ++i) {
    // Dropped at the end of each round and not given back, so the spares fall from 2 to 0.
    const jvr_engine::download::Block again = pool.take();
    EXPECT_EQ(again.size, 0u);
    EXPECT_TRUE(again.bytes.get() == addresses[0] || again.bytes.get() == addresses[1]);
  }
  EXPECT_EQ(pool.spares(), 0u);
  // With no spares left, the pool makes a new buffer.
  EXPECT_NE(pool.take().bytes, nullptr);
}

}  // namespace

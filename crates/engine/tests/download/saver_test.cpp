#include "download/transfer/saver.hpp"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "ctx_fixture.hpp"
#include "download/transfer/ctx.hpp"
#include "jvr_engine/planner/planner.hpp"
#include "jvr_engine/rt/runtime.hpp"
#include "jvr_engine/slowdisk/slowdisk.hpp"
#include "jvr_engine/state/resume_state.hpp"
#include "jvr_test/temp_dir.hpp"
#include "sizes.hpp"

namespace jvr_engine::download {
namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;
using planner::SavedSegment;

constexpr std::uint64_t kGiB = 1024 * kMiB;
constexpr std::uint64_t kBacklog = 256 * kMiB;

class SaverTest : public ::testing::Test {
 protected:
  rt::Runtime runtime_{2};
  jvr_test::TempDir dir_;
  std::filesystem::path dest_ = dir_ / "file.bin";
  std::filesystem::path path_ = state::state_path(dest_);
  url::Url address_ = *url::Url::parse("http://files.test/file.bin");

  // A run whose planner holds `progress`, over a sparse part file of `size` bytes.
  std::shared_ptr<Ctx> make(std::uint64_t size, const std::vector<SavedSegment>& progress,
                            Options options = {}) {
    const std::filesystem::path part = dir_ / "file.bin.jvr.part";
    auto fd = std::make_shared<disk::File>(
        jvr_platform::UniqueFd(::open(part.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600)));
    EXPECT_TRUE(*fd);
    EXPECT_EQ(::ftruncate(fd->get(), static_cast<off_t>(size)), 0);
    auto planned = planner::Planner::resume(progress, size, 12'288);
    EXPECT_TRUE(planned.has_value());
    auto ctx = testing::idle_ctx(runtime_, address_, size,
                                 {.options = std::move(options), .part = std::move(fd)});
    ctx->shared->set_planner(std::move(*planned));
    return ctx;
  }

  state::ResumeState fresh(std::uint64_t size) {
    state::ResumeState s;
    s.url = address_;
    s.final_url = address_;
    s.dest = dest_;
    s.size = size;
    return s;
  }

  std::expected<void, Error> save(std::shared_ptr<Ctx> ctx, state::ResumeState& state,
                                  LastSave& last, bool force) {
    return runtime_.block_on(save_state(std::move(ctx), state, last, path_, force));
  }

  state::ResumeState on_disk() {
    auto loaded = state::ResumeState::load(path_);
    EXPECT_TRUE(loaded.has_value()) << loaded.error();
    return loaded.value_or(state::ResumeState{});
  }
};

TEST_F(SaverTest, TheFirstForcedCallWritesWithZeroDuration) {
  const std::uint64_t size = 10 * kMiB;
  auto ctx = make(size, {{0, 0, size}});
  state::ResumeState state = fresh(size);
  LastSave last{0, 0, Clock::now(), Clock::duration::zero()};
  ASSERT_TRUE(save(ctx, state, last, true));
  EXPECT_EQ(on_disk(), state);
  EXPECT_EQ(state.segments, (std::vector<SavedSegment>{{0, 0, size}}));
  EXPECT_EQ(last.took, Clock::duration::zero());
  EXPECT_EQ(last.covered, 0u);

  // Nothing changed and the file is there: it is not written again.
  jvr_test::write_file(path_, "kept");
  const Clock::time_point before = Clock::now();
  ASSERT_TRUE(save(ctx, state, last, true));
  EXPECT_EQ(jvr_test::read_file(path_), "kept");
  EXPECT_GE(last.at, before);
  EXPECT_EQ(last.delta, 0u);
}

TEST_F(SaverTest, SavesOnlyWhatTheWritersPutOnDisk) {
  const std::uint64_t size = 10 * kMiB;
  auto ctx = make(size, {{0, 0, size}});
  // 5 MiB reserved by the connection's stream, 1 MiB of it written.
  ctx->shared->with_planner([](planner::Planner& p) {
    ASSERT_TRUE(p.assign(0, false, 0));
    ASSERT_TRUE(p.claim(0, 0, 5 * kMiB));
    p.commit(0, kMiB);
  });
  state::ResumeState state = fresh(size);
  LastSave last;
  ASSERT_TRUE(save(ctx, state, last, true));
  EXPECT_EQ(on_disk().segments, (std::vector<SavedSegment>{{0, kMiB, size}}));
}

TEST_F(SaverTest, DecidesWhenASaveIsDue) {
  struct Case {
    const char* name;
    std::uint64_t size;
    std::uint64_t covered;  // by the last save
    std::uint64_t done;     // on disk now
    Clock::duration ago;
    Clock::duration took;
    std::uint64_t delta;
    std::uint64_t unwritten;
    bool saves;
  };
  const Case cases[] = {
      {"10 MiB: below the 1 MiB floor", 10 * kMiB, 0, kMiB - 1, 1s, 0s, 0, 0, false},
      {"10 MiB: the 1 MiB floor", 10 * kMiB, 0, kMiB, 1s, 0s, 0, 0, true},
      {"160 MiB: below a 16th", 160 * kMiB, kMiB, 11 * kMiB - 1, 1s, 0s, 0, 0, false},
      {"160 MiB: a 16th", 160 * kMiB, kMiB, 11 * kMiB, 1s, 0s, 0, 0, true},
      {"2 GiB: below the 64 MiB cap", 2 * kGiB, 0, 64 * kMiB - 1, 1s, 0s, 0, 0, false},
      {"2 GiB: the 64 MiB cap", 2 * kGiB, 0, 64 * kMiB, 1s, 0s, 0, 0, true},
      // Well under 30 s: the save reads the clock again, later on a loaded machine.
      {"25 s with little progress", 10 * kMiB, 0, 1000, 25s, 0s, 0, 0, false},
      {"30 s with little progress", 10 * kMiB, 0, 1000, 30s, 0s, 0, 0, true},
      {"a full backlog and a save that took time", 2 * kGiB, 0, 64 * kMiB, 600s, 1s, kMiB, kBacklog,
       false},
      {"a full backlog after a save that took no time", 2 * kGiB, 0, 64 * kMiB, 600s, 0s, kMiB,
       kBacklog, true},
      // 64 MiB grew where the last save covered 1 MiB in 1 s: about 64 s, more than three
      // quarters of the 30 s that 32 MiB of free backlog lasts at this rate.
      {"the estimate grows with the bytes", 2 * kGiB, 0, 64 * kMiB, 60s, 1s, kMiB,
       kBacklog - 32 * kMiB, false},
      {"the estimate of a save of as many bytes", 2 * kGiB, 0, 64 * kMiB, 60s, 1s, 64 * kMiB,
       kBacklog - 32 * kMiB, true},
      {"no earlier delta: the last duration", 2 * kGiB, 0, 64 * kMiB, 60s, 1s, 0,
       kBacklog - 32 * kMiB, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto ctx = make(c.size, {{0, c.done, c.size}});
    ctx->shared->hold_unwritten(c.unwritten);
    state::ResumeState state = fresh(c.size);
    state.segments = {{0, c.covered, c.size}};
    ASSERT_TRUE(state.write(path_));
    const Clock::time_point at = Clock::now() - c.ago;
    LastSave last{c.covered, c.delta, at, c.took};

    ASSERT_TRUE(save(ctx, state, last, false));
    const std::uint64_t cursor = on_disk().segments.at(0).cursor;
    if (c.saves) {
      EXPECT_EQ(cursor, c.done);
      EXPECT_EQ(state.segments.at(0).cursor, c.done);
      EXPECT_EQ(last.covered, c.done);
      EXPECT_EQ(last.delta, c.done - c.covered);
      EXPECT_GT(last.at, at);
      EXPECT_GT(last.took, Clock::duration::zero());
    } else {
      EXPECT_EQ(cursor, c.covered);
      EXPECT_EQ(state.segments.at(0).cursor, c.covered);
      EXPECT_EQ(last.covered, c.covered);
      EXPECT_EQ(last.at, at);
    }
  }
}

TEST_F(SaverTest, ANewAddressOrIdentityIsWrittenAtOnceWithTheOldSegments) {
  struct Case {
    const char* name;
    bool url;
    bool validators;
    bool final_get;
  };
  const Case cases[] = {
      {"refreshed address", true, false, false},
      {"new validators", false, true, false},
      {"a POST now asked with GET", false, false, true},
  };
  const std::uint64_t size = 10 * kMiB;
  const url::Url moved = *url::Url::parse("http://mirror.test/file.bin");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Options options;
    if (c.final_get) options.post = std::vector<std::uint8_t>{'a', '=', '1'};
    auto ctx = make(size, {{0, 1000, size}}, options);
    state::ResumeState state = fresh(size);
    state.segments = {{0, 10, size}};
    ASSERT_TRUE(state.write(path_));
    if (c.url) ctx->replace_target(http::Headers(), moved, std::nullopt);
    if (c.validators) ctx->with_validators([](state::Validators& v) { v.etag = "\"v2\""; });
    const LastSave before{10, 10, Clock::now() - 1s, 1ms};
    LastSave last = before;

    ASSERT_TRUE(save(ctx, state, last, false));
    const state::ResumeState written = on_disk();
    EXPECT_EQ(written, state);
    EXPECT_EQ(written.segments, (std::vector<SavedSegment>{{0, 10, size}}));
    EXPECT_EQ(written.final_url, c.url ? moved : address_);
    EXPECT_EQ(written.validators.etag.has_value(), c.validators);
    EXPECT_EQ(written.final_get, c.final_get);
    EXPECT_EQ(last.at, before.at);
    EXPECT_EQ(last.covered, before.covered);
  }
}

TEST_F(SaverTest, ADeletedStateFileComesBackAtTheNextDueSave) {
  const std::uint64_t size = 10 * kMiB;
  auto ctx = make(size, {{0, 1000, size}});
  state::ResumeState state = fresh(size);
  LastSave last;
  ASSERT_TRUE(save(ctx, state, last, true));
  std::filesystem::remove(path_);

  // Not due yet: nothing else changed, so nothing is written.
  ASSERT_TRUE(save(ctx, state, last, false));
  EXPECT_FALSE(std::filesystem::exists(path_));

  last.at = Clock::now() - 30s;
  ASSERT_TRUE(save(ctx, state, last, false));
  EXPECT_EQ(on_disk(), state);
  EXPECT_EQ(state.segments, (std::vector<SavedSegment>{{0, 1000, size}}));
}

TEST_F(SaverTest, AFailedWriteKeepsTheStateAndTheRecord) {
  const std::uint64_t size = 10 * kMiB;
  auto ctx = make(size, {{0, 0, size}});
  state::ResumeState state = fresh(size);
  LastSave last;
  ASSERT_TRUE(save(ctx, state, last, true));
  const std::string saved = jvr_test::read_file(path_);

  // A folder in the file's place: it "exists", and no write can replace it.
  std::filesystem::remove(path_);
  std::filesystem::create_directory(path_);
  ctx->shared->with_planner([](planner::Planner& p) {
    ASSERT_TRUE(p.assign(0, false, 0));
    ASSERT_TRUE(p.claim(0, 0, 2 * kMiB));
    p.commit(0, 2 * kMiB);
  });
  const state::ResumeState kept = state;
  const LastSave before = last;
  auto failed = save(ctx, state, last, true);
  ASSERT_FALSE(failed);
  EXPECT_TRUE(failed.error().is<Error::Io>()) << failed.error().text();
  EXPECT_EQ(state, kept);
  EXPECT_EQ(last.at, before.at);
  EXPECT_EQ(last.covered, before.covered);

  // A new address that cannot be written is not taken over: once the file can be written
  // again, the next save puts it there even though no byte moved.
  auto still = make(size, {{0, 0, size}});
  const url::Url moved = *url::Url::parse("http://mirror.test/file.bin");
  still->replace_target(http::Headers(), moved, std::nullopt);
  ASSERT_FALSE(save(still, state, last, false));
  EXPECT_EQ(state.final_url, address_);
  std::filesystem::remove(path_);
  jvr_test::write_file(path_, saved);
  ASSERT_TRUE(save(still, state, last, true));
  EXPECT_EQ(on_disk().final_url, moved);
}

TEST_F(SaverTest, ASlowDiskRunsTheFlushAsItsOwn) {
  const std::uint64_t size = 10 * kMiB;
  Options options;
  // A forced save is urgent: it does not sit out the disk's delay before a flush.
  options.slow_disk = std::make_shared<slowdisk::SlowDisk>(0, 0, 60s);
  auto ctx = make(size, {{0, 3000, size}}, options);
  state::ResumeState state = fresh(size);
  LastSave last;
  ASSERT_TRUE(save(ctx, state, last, true));
  const auto flushes = options.slow_disk->stats().flushes;
  ASSERT_EQ(flushes.size(), 1u);
  EXPECT_LT(flushes[0], 30s);
  EXPECT_EQ(on_disk().segments, (std::vector<SavedSegment>{{0, 3000, size}}));
}

}  // namespace
}  // namespace jvr_engine::download

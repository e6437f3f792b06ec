/*
 * Runs verify_part on a real runtime and watches it through a fake progress object, the returned
 * future and the part file itself. Where timing matters the part file is a named pipe: hashing
 * that has opened it blocks until the test writes or closes, so a test can hold a verification at
 * a known point. The limit of two hashings at once is kept by verification_permits(), which
 * outlives a single test, so SetUp waits until both permits are back. Stopping is tested both for
 * a run still queued and for one already reading.
 */
#include "jvr_engine/verify/verify_part.hpp"

#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <asio/co_spawn.hpp>
#include <future>
#include <mutex>
#include <thread>
#include <vector>

#include "download/cancellable.hpp"
#include "jvr_engine/rt/runtime.hpp"
#include "jvr_test/temp_dir.hpp"
#include "verify/permits.hpp"

namespace jvr_engine::verify {
namespace {

using namespace std::chrono_literals;
using failure::Error;
using Result = std::expected<void, Error>;

// The test thread reads this while the spawned coroutine may still be reporting, hence the atomics
// and the lock around events_.
class FakeRun : public RunProgress {
 public:
  void every_byte_in() override { all_in_ = true; }
  void verifying() override { verifying_ = true; }
  void event(std::string text) override {
    std::lock_guard lock(mutex_);
    events_.push_back(std::move(text));
  }
  std::atomic<std::uint64_t>& hashed() override { return hashed_; }

  bool all_in() const { return all_in_; }
  bool is_verifying() const { return verifying_; }
  std::vector<std::string> events() const {
    std::lock_guard lock(mutex_);
    return events_;
  }

 private:
  std::atomic<bool> all_in_{false};
  std::atomic<bool> verifying_{false};
  // Starts away from zero so that a missing reset shows: hashing an empty file must leave 0, not
  // 99.
  std::atomic<std::uint64_t> hashed_{99};
  mutable std::mutex mutex_;
  std::vector<std::string> events_;
};

// The digest of no bytes, so an empty part file matches it, and so does a pipe that is closed with
// nothing written.
const Hash kEmptySha256 =
    *Hash::parse("sha256:e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855");

// Polls for a condition that another thread brings about; false after a generous bound.
template <class F>
bool eventually(F condition) {
  const auto until = std::chrono::steady_clock::now() + 60s;
  while (!condition()) {
    if (std::chrono::steady_clock::now() > until) return false;
    std::this_thread::sleep_for(2ms);
  }
  return true;
}

class VerifyPart : public ::testing::Test {
 protected:
  void SetUp() override {
    // Another test's hashing must not hold a turn.
    ASSERT_TRUE(eventually([] { return verification_permits().available() == 2; }));
  }

  // Comes before the members are destroyed, so blocked threads are let go while runtime_ still
  // exists.
  void TearDown() override {
    // Whatever a failed test left blocked on a pipe gets its end of file.
    for (const auto& fifo : fifos_) {
      const int fd = ::open(fifo.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
      if (fd >= 0) ::close(fd);
    }
    for (int fd : writers_)
      ::close(fd);
    writers_.clear();
  }

  std::future<Result> start(const std::string& name, std::optional<Hash> expected,
                            std::shared_ptr<FakeRun> run, std::stop_token cancel = {}) {
    // Shared with the completion handler, which can run after this function has returned.
    auto done = std::make_shared<std::promise<Result>>();
    auto result = done->get_future();
    // A default stop_token has no stop state, so a run started without one is never cancelled.
    asio::co_spawn(runtime_.executor(),
                   download::until_stopped(
                       cancel, verify_part(dir_ / name, std::move(expected), std::move(run))),
                   [done](std::exception_ptr e, Result r) {
                     if (e) {
                       done->set_exception(e);
                     } else {
                       done->set_value(std::move(r));
                     }
                   });
    return result;
  }

  // The part file of `name` as a pipe, so the test sees when hashing opens it and feeds it.
  std::filesystem::path fifo(const std::string& name) {
    auto path = dir_ / (name + ".jvr.part");
    EXPECT_EQ(::mkfifo(path.c_str(), 0600), 0);
    fifos_.push_back(path);
    return path;
  }

  // The write end once a hashing thread opened the pipe for reading, else -1.
  static int open_writer(const std::filesystem::path& fifo) {
    // With O_NONBLOCK, opening a pipe for writing fails while nobody has it open for reading, so
    // the open itself is the test for a reader.
    return ::open(fifo.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
  }

  // Whether a hashing thread opened the pipe; one that did sees its end of file at once.
  static bool hashing(const std::filesystem::path& fifo) {
    // Use it where no reader is expected: a hit also ends that reader's input, as the only write
    // end closes again.
    const int fd = open_writer(fifo);
    if (fd >= 0) ::close(fd);
    return fd >= 0;
  }

  int wait_for_reader(const std::filesystem::path& fifo) {
    int fd = -1;
    EXPECT_TRUE(eventually([&] { return (fd = open_writer(fifo)) >= 0; }));
    // Non-blocking mode served the probe only. Clearing it lets a write larger than the pipe's
    // buffer wait for the reader instead of stopping short.
    if (fd >= 0) {
      ::fcntl(fd, F_SETFL, 0);
      // The open write end keeps the reader from seeing end of file; the list lets TearDown close
      // it if the test fails early.
      writers_.push_back(fd);
    }
    return fd;
  }

  void close_writer(int fd) {
    // Forgotten before it is closed, so TearDown can't close the same number twice.
    std::erase(writers_, fd);
    ::close(fd);
  }

  static bool ready(std::future<Result>& f) { return f.wait_for(60s) == std::future_status::ready; }

  rt::Runtime runtime_{2, 4};
  jvr_test::TempDir dir_;
  std::vector<std::filesystem::path> fifos_;
  std::vector<int> writers_;
};

TEST_F(VerifyPart, ChecksThePartFileAndLogsAMatch) {
  jvr_test::write_file(dir_ / "good.bin.jvr.part", "");
  auto run = std::make_shared<FakeRun>();
  auto good = start("good.bin", kEmptySha256, run);
  ASSERT_TRUE(ready(good));
  EXPECT_TRUE(good.get().has_value());
  EXPECT_TRUE(run->all_in());
  EXPECT_TRUE(run->is_verifying());
  EXPECT_EQ(run->events(), std::vector<std::string>{"Checksum verified (SHA-256)"});
  EXPECT_EQ(run->hashed().load(), 0u);  // reset before hashing

  jvr_test::write_file(dir_ / "bad.bin.jvr.part", "not empty");
  auto bad_run = std::make_shared<FakeRun>();
  auto bad = start("bad.bin", kEmptySha256, bad_run);
  ASSERT_TRUE(ready(bad));
  EXPECT_EQ(bad.get(), std::unexpected(Error(Error::ChecksumMismatch{"SHA-256"})));
  EXPECT_TRUE(bad_run->events().empty());
  // The 9 bytes of "not empty": they are counted although the checksum then fails to match.
  EXPECT_EQ(bad_run->hashed().load(), 9u);
  EXPECT_TRUE(std::filesystem::exists(dir_ / "bad.bin.jvr.part"));  // kept for the user

  auto missing = start("missing.bin", kEmptySha256, std::make_shared<FakeRun>());
  ASSERT_TRUE(ready(missing));
  EXPECT_EQ(missing.get(), std::unexpected(Error::from(jvr_platform::IoError::from_errno(ENOENT))));
}

TEST_F(VerifyPart, WithoutAChecksumOnlyMarksTheRowsDone) {
  auto run = std::make_shared<FakeRun>();
  // No part file was made under this name, so success shows that none is needed without a
  // checksum.
  auto none = start("never-made.bin", std::nullopt, run);
  ASSERT_TRUE(ready(none));
  EXPECT_TRUE(none.get().has_value());
  EXPECT_TRUE(run->all_in());
  EXPECT_FALSE(run->is_verifying());
  EXPECT_TRUE(run->events().empty());
}

TEST_F(VerifyPart, NoMoreThanTwoFilesAreHashedAtOnce) {
  const auto a = fifo("a");
  const auto b = fifo("b");
  const auto c = fifo("c");
  const auto d = fifo("d");
  auto a_done = start("a", kEmptySha256, std::make_shared<FakeRun>());
  const int a_writer = wait_for_reader(a);
  auto b_done = start("b", kEmptySha256, std::make_shared<FakeRun>());
  const int b_writer = wait_for_reader(b);
  auto c_run = std::make_shared<FakeRun>();
  auto c_done = start("c", kEmptySha256, c_run);
  std::stop_source d_stop;
  auto d_done = start("d", kEmptySha256, std::make_shared<FakeRun>(), d_stop.get_token());

  // c reports verifying while it still waits for a turn, so this shows it got that far, not that
  // it began to hash.
  ASSERT_TRUE(eventually([&] { return c_run->is_verifying(); }));
  std::this_thread::sleep_for(100ms);  // time enough for a wrongly started hashing to open c
  EXPECT_FALSE(hashing(c));
  EXPECT_FALSE(hashing(d));

  // A run stopped while it waits for its turn leaves the queue.
  d_stop.request_stop();
  ASSERT_TRUE(ready(d_done));
  EXPECT_EQ(d_done.get(), std::unexpected(Error(Error::Cancelled{})));

  // End of file with no data gives a the empty digest: it succeeds and its turn passes to c.
  close_writer(a_writer);
  ASSERT_TRUE(ready(a_done));
  EXPECT_TRUE(a_done.get().has_value());
  const int c_writer = wait_for_reader(c);
  EXPECT_FALSE(hashing(d));

  close_writer(b_writer);
  close_writer(c_writer);
  ASSERT_TRUE(ready(b_done));
  ASSERT_TRUE(ready(c_done));
  EXPECT_TRUE(b_done.get().has_value());
  EXPECT_TRUE(c_done.get().has_value());
  // Two free permits at the end show that d, stopped in the queue, kept none.
  EXPECT_TRUE(eventually([] { return verification_permits().available() == 2; }));
}

TEST_F(VerifyPart, AStoppedHashingEndsAfterItsChunkAndKeepsItsTurnTillThen) {
  const auto a = fifo("a");
  const auto b = fifo("b");
  const auto c = fifo("c");
  std::stop_source a_stop;
  auto a_run = std::make_shared<FakeRun>();
  auto a_done = start("a", kEmptySha256, a_run, a_stop.get_token());
  const int a_writer = wait_for_reader(a);
  auto b_done = start("b", kEmptySha256, std::make_shared<FakeRun>());
  const int b_writer = wait_for_reader(b);
  auto c_run = std::make_shared<FakeRun>();
  auto c_done = start("c", kEmptySha256, c_run);
  ASSERT_TRUE(eventually([&] { return c_run->is_verifying(); }));

  // The run stops waiting at once, though its thread is still blocked reading.
  a_stop.request_stop();
  ASSERT_TRUE(ready(a_done));
  EXPECT_EQ(a_done.get(), std::unexpected(Error(Error::Cancelled{})));
  std::this_thread::sleep_for(100ms);
  EXPECT_FALSE(hashing(c)) << "the stopped hashing gave up its turn while still reading";

  // One full chunk: the thread finishes it, sees the stop and closes the file without waiting
  // for more data.
  const std::string chunk(1'048'576, 'x');
  // 1 MiB is more than a pipe holds by default, so the write returns in full only because the
  // thread is reading.
  ASSERT_EQ(::write(a_writer, chunk.data(), chunk.size()), static_cast<ssize_t>(chunk.size()));
  pollfd gone{a_writer, POLLOUT, 0};
  // poll reports POLLERR on a write end once the last reader has closed. a_writer is still open
  // here, so it was not end of file that ended the reading.
  EXPECT_TRUE(eventually([&] { return ::poll(&gone, 1, 0) == 1 && (gone.revents & POLLERR); }));
  EXPECT_EQ(a_run->hashed().load(), chunk.size());

  // Only now is the turn free for c.
  const int c_writer = wait_for_reader(c);
  close_writer(b_writer);
  close_writer(c_writer);
  ASSERT_TRUE(ready(b_done));
  ASSERT_TRUE(ready(c_done));
  EXPECT_TRUE(c_done.get().has_value());
  EXPECT_TRUE(eventually([] { return verification_permits().available() == 2; }));
}

}  // namespace
}  // namespace jvr_engine::verify

/*
 * Starts a helper process that keeps saving to one file, kills it with SIGKILL after a random
 * pause, and checks that the file still holds one whole content. The 30 rounds share one target,
 * so a later writer starts on top of what the killed one left.
 */
#include <signal.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <random>
#include <string>
#include <thread>

#include <gtest/gtest.h>

#include "jvr_test/child.hpp"
#include "jvr_test/temp_dir.hpp"

namespace {

// Has to equal the size the writer program gives both of its contents, or the size check fails in
// every round.
constexpr std::size_t kContentSize = 256 * 1024;

testing::AssertionResult is_whole_content(const std::string& bytes) {
  if (bytes.size() != kContentSize) {
    return testing::AssertionFailure() << "size " << bytes.size();
  }
  if (bytes[0] != 'A' && bytes[0] != 'B') {
    return testing::AssertionFailure() << "starts with byte " << int{bytes[0]};
  }
  const auto odd = std::find_if(bytes.begin(), bytes.end(), [&](char b) { return b != bytes[0]; });
  if (odd != bytes.end()) {
    return testing::AssertionFailure()
           << "mix of " << bytes[0] << " and " << *odd << " at " << (odd - bytes.begin());
  }
  return testing::AssertionSuccess();
}

TEST(AtomicWriteCrash, KilledWriterLeavesOldOrNewContent) {
  jvr_test::TempDir dir;
  const std::filesystem::path target = dir / "state";
  const unsigned seed = std::random_device{}();
  SCOPED_TRACE(testing::Message() << "seed " << seed);
  std::mt19937 random(seed);
  // Most kills land mid-save, some between saves, a few right after the first one.
  std::uniform_int_distribution<int> pause_us(0, 15000);

  for (int round = 0; round < 30; ++round) {
    SCOPED_TRACE(testing::Message() << "round " << round);
    jvr_test::Child writer(jvr_test::helper_program("kiln_atomic_crash_writer"), {target.string()});
    // Waiting for this line means one save has landed, so the file can be read even after a pause
    // of 0.
    ASSERT_EQ(writer.read_line(), "started");
    std::this_thread::sleep_for(std::chrono::microseconds(pause_us(random)));
    writer.kill(SIGKILL);
    // Death by signal 9 is reported as 137; a writer that stopped by itself after a failed save
    // returns 1 and fails here.
    ASSERT_EQ(writer.wait(), 128 + SIGKILL);

    ASSERT_TRUE(is_whole_content(jvr_test::read_file(target)));
  }
}

}  // namespace

// Opening with the desktop's opener, and one-slot answers computed off the UI thread.
#include "skerrydownloadmanager/launch/launch.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <future>
#include <thread>

#include "jvr_test/temp_dir.hpp"

namespace skerrydownloadmanager::launch {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

bool appears(const fs::path& path) {
  const auto deadline = std::chrono::steady_clock::now() + 120s;
  while (!fs::exists(path)) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::sleep_for(20ms);
  }
  return true;
}

TEST(Launch, TheTargetReachesTheOpenerAsOneArgument) {
  jvr_test::TempDir tmp;
  const fs::path opener = tmp / "opener";
  jvr_test::write_file(opener,
                       "#!/bin/sh\nprintf '%s' \"$1\" > \"$0.tmp\" && mv \"$0.tmp\" \"$0.out\"\n");
  fs::permissions(opener, fs::perms::owner_all);
  set_opener(opener.string());
  const std::string target = "a file; touch " + (tmp / "hacked").string() + " $(id)";
  open(target);
  ASSERT_TRUE(appears(tmp / "opener.out"));
  set_opener("xdg-open");
  EXPECT_EQ(jvr_test::read_file(tmp / "opener.out"), target);
  EXPECT_FALSE(fs::exists(tmp / "hacked"));
}

TEST(Asked, OneWorkerAtATimeAndAChangedQuestionIsAskedAfterIt) {
  Asked<int, int> asked;
  std::atomic<int> calls{0};
  std::atomic<int> busy{0};
  std::atomic<int> most{0};
  std::promise<void> gate;
  std::shared_future<void> open = gate.get_future().share();
  auto work = [&](const int& q) {
    ++calls;
    most = std::max(most.load(), ++busy);
    open.wait();
    --busy;
    return q * 10;
  };

  EXPECT_EQ(asked.get(1, std::nullopt, {}, work), std::nullopt);
  EXPECT_EQ(asked.get(2, std::nullopt, {}, work), std::nullopt);  // the first still works
  gate.set_value();
  EXPECT_EQ(asked.wait_for(1, 120s), 10);
  EXPECT_EQ(asked.answer(2), std::nullopt);

  // The older answer is given while the new question is worked on.
  EXPECT_EQ(asked.get(2, std::nullopt, {}, work), 10);
  EXPECT_EQ(asked.wait_for(2, 120s), 20);
  EXPECT_EQ(asked.get(2, std::nullopt, {}, work), 20);  // never stale without a limit
  EXPECT_EQ(calls.load(), 2);
  EXPECT_EQ(most.load(), 1);

  // With a limit of zero every ask works again, still one at a time.
  EXPECT_EQ(asked.get(2, std::chrono::steady_clock::duration::zero(), {}, work), 20);
  EXPECT_EQ(asked.wait_for(2, 120s), 20);
}

}  // namespace
}  // namespace skerrydownloadmanager::launch

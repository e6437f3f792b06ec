// A process saving the list is killed at random moments: the list file always loads whole,
// holding one complete save.
#include <signal.h>

#include <chrono>
#include <random>
#include <thread>

#include <gtest/gtest.h>

#include "jvr_test/child.hpp"
#include "jvr_test/temp_dir.hpp"
#include "skerrydownloadmanager/store/list_file.hpp"

namespace {

namespace store = skerrydownloadmanager::store;

TEST(ListCrash, KilledSaverLeavesAWholeList) {
  jvr_test::TempDir dir;
  const auto list = dir / "downloads.json";
  const unsigned seed = std::random_device{}();
  SCOPED_TRACE(testing::Message() << "seed " << seed);
  std::mt19937 random(seed);
  std::uniform_int_distribution<int> pause_us(0, 20000);

  for (int round = 0; round < 30; ++round) {
    SCOPED_TRACE(testing::Message() << "round " << round);
    jvr_test::Child saver(jvr_test::helper_program("model_crash_saver"), {list.string()});
    ASSERT_EQ(saver.read_line(std::chrono::seconds(60)), "saved");
    std::this_thread::sleep_for(std::chrono::microseconds(pause_us(random)));
    saver.kill(SIGKILL);
    ASSERT_EQ(saver.wait(), 128 + SIGKILL);

    // The list file itself, not a copy, must read.
    auto parsed = store::parse_bytes(jvr_test::read_file(list));
    ASSERT_TRUE(parsed) << parsed.error();
    ASSERT_EQ(parsed->items.size(), 200u);
    const std::string marker = "round " + std::to_string(parsed->next_id);
    for (const auto& item : parsed->items)
      ASSERT_EQ(item.description, marker);
    const auto loaded = store::load_from(list);
    EXPECT_EQ(loaded.next_id, parsed->next_id);
    EXPECT_EQ(loaded.items.size(), 200u);
  }
}

}  // namespace

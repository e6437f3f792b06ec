// The information slot between a look-up and its video job, and the pool's memory budget.

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "jvr_tools/info_slot.hpp"

namespace jvr_tools::video {
namespace {

using InfoState = Info::State;

// The first fill or fail settles a slot and later calls change nothing. Only slots that hold text
// count as entries of the pool.
TEST(InfoSlot, KeepsUpToEightMebibytesAndSettlesOnce) {
  const auto pool = std::make_shared<Kept>();
  const InfoSlot exact(std::chrono::steady_clock::now(), pool);
  // The limit is inclusive: exactly kMaxInfo bytes are kept, while one byte more, as below, fails
  // the slot and stores nothing.
  exact.fill(std::string(kMaxInfo, 'j'), true);
  {
    auto info = exact.info();
    EXPECT_EQ(info->state, InfoState::Ready);
    EXPECT_EQ(info->json->size(), kMaxInfo);
    EXPECT_TRUE(info->without_cookies);
  }
  EXPECT_EQ(pool->entries(), 1U);

  const InfoSlot over(std::chrono::steady_clock::now(), pool);
  over.fill(std::string(kMaxInfo + 1, 'j'), false);
  EXPECT_EQ(over.info()->state, InfoState::Failed);
  EXPECT_EQ(over.info()->json, nullptr);
  EXPECT_EQ(pool->entries(), 1U);

  const InfoSlot failed(std::chrono::steady_clock::now(), pool);
  // Here the failure comes first, so the fill after it is ignored and the pool stays at one entry.
  failed.fail();
  failed.fill("{}", false);
  EXPECT_EQ(failed.info()->state, InfoState::Failed);
  EXPECT_EQ(pool->entries(), 1U);

  // A filled slot stays as it is.
  exact.fail();
  exact.fill("{}", false);
  EXPECT_EQ(exact.info()->state, InfoState::Ready);
  EXPECT_EQ(exact.info()->json->size(), kMaxInfo);
}

TEST(InfoSlot, PastThirtyTwoMebibytesTheOldestGoes) {
  const auto pool = std::make_shared<Kept>();
  std::vector<InfoSlot> slots;
  // Five texts of 8 MiB make 40, and the pool holds 32, so the fifth fill pushes out the first.
  // That slot then reads Failed with no text.
  for (int i = 0; i < 5; ++i) {
    slots.emplace_back(std::chrono::steady_clock::now(), pool);
    slots.back().fill(std::string(kMaxInfo, 'j'), false);
  }
  EXPECT_EQ(pool->entries(), 4U);
  EXPECT_EQ(slots[0].info()->state, InfoState::Failed);
  EXPECT_EQ(slots[0].info()->json, nullptr);
  for (int i = 1; i < 5; ++i)
    EXPECT_EQ(slots[i].info()->state, InfoState::Ready) << i;

  // Slots nobody holds leave the pool at its next delivery; the newest always stays.
  slots.erase(slots.begin() + 1, slots.end());
  // This pool's budget is 10 bytes and the text has 64, yet it stays because it is the newest.
  const InfoSlot big(std::chrono::steady_clock::now(), std::make_shared<Kept>(10));
  big.fill(std::string(64, 'j'), false);
  EXPECT_EQ(big.info()->state, InfoState::Ready);
  // The only slot still held from the loop lost its text earlier, so this delivery clears the
  // other four and counts just itself.
  const InfoSlot next(std::chrono::steady_clock::now(), pool);
  next.fill("{}", false);
  EXPECT_EQ(pool->entries(), 1U);
}

TEST(InfoSlot, WakesItsWaiters) {
  const InfoSlot slot(std::chrono::steady_clock::now(), std::make_shared<Kept>());
  InfoState seen = InfoState::Pending;
  std::thread waiter([&] {
    auto info = slot.info();
    // The deadline keeps a missed wake-up from hanging the test for good.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    // The state is checked before each wait, so a fill that came before this thread started isn't
    // missed and a wake-up without a change just waits again.
    while (info->state == InfoState::Pending && info.wait_until(deadline)) {
    }
    seen = info->state;
  });
  slot.fill("{\"title\":\"v\"}", false);
  // The join must come before seen is read, as the waiter writes it without a lock.
  waiter.join();
  EXPECT_EQ(seen, InfoState::Ready);
}

}  // namespace
}  // namespace jvr_tools::video

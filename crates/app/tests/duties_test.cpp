// Duties of the tick: notices that other threads queued.
#include <gtest/gtest.h>

#include <thread>

#include "app_fixture.hpp"
#include "skerrydownloadmanager/dialogs/tell.hpp"

namespace skerrydownloadmanager::app {
namespace {

TEST_F(AppTest, OnlyTheNewestQueuedNoticeIsShown) {
  auto a = make();
  a->tick(*context_);
  EXPECT_FALSE(a->windows.notice);

  std::thread([] {
    dialogs::tell("First", "older");
    dialogs::tell("Second", "newer");
  }).join();
  a->tick(*context_);
  ASSERT_TRUE(a->windows.notice);
  EXPECT_EQ(a->windows.notice->title, "Second");
  EXPECT_EQ(a->windows.notice->message, "newer");

  // Taken once: a later frame shows nothing new over it.
  a->windows.notice.reset();
  a->tick(*context_);
  EXPECT_FALSE(a->windows.notice);
}

}  // namespace
}  // namespace skerrydownloadmanager::app

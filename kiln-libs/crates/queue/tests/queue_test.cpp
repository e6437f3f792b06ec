/*
 * Checks that assigning over a receiver closes its old channel and that it then reads from the new
 * one.
 */
#include <gtest/gtest.h>

#include "kiln_queue/channel.hpp"

namespace {

TEST(Queue, AReceiverReplacedByAssignmentRefusesItsSenders) {
  auto [old_tx, old_rx] = kiln_queue::make_channel<int>();
  auto [new_tx, new_rx] = kiln_queue::make_channel<int>();
  EXPECT_TRUE(old_tx.send(1));
  old_rx = std::move(new_rx);
  EXPECT_FALSE(old_tx.send(2));
  EXPECT_TRUE(new_tx.send(3));
  EXPECT_EQ(old_rx.try_recv().value_or(0), 3);
}

}  // namespace

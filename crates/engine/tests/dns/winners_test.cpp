/*
 * Checks the table that remembers which address won for a host name and finds it again in a later
 * list of answers. The clock is read once per test and offsets are passed in, so the time limit is
 * tested without waiting.
 */
#include "dns/winners.hpp"

#include <gtest/gtest.h>

#include "addresses.hpp"

namespace jvr_engine::dns {
namespace {

using namespace std::chrono_literals;

TEST(Winners, RecalledForFiveMinutesWhileAmongTheAnswers) {
  Winners table;
  const auto t0 = Winners::Clock::now();
  const std::vector<net::IpAddr> answers = {ip("192.0.2.1"), ip("192.0.2.2")};
  table.remember("example.com", ip("192.0.2.2"), t0);

  EXPECT_EQ(table.recall("example.com", answers, t0 + 299s), 1u);
  EXPECT_EQ(table.recall("example.com", answers, t0 + 299s + 999ms), 1u);
  EXPECT_EQ(table.recall("example.com", answers, t0 + 300s), std::nullopt);
  EXPECT_EQ(table.recall("example.com", {ip("192.0.2.1"), ip("192.0.2.3")}, t0), std::nullopt);
  EXPECT_EQ(table.recall("other.example", answers, t0), std::nullopt);

  // Stored again, the 300 s start anew.
  table.remember("example.com", ip("192.0.2.2"), t0 + 200s);
  EXPECT_EQ(table.recall("example.com", answers, t0 + 450s), 1u);
}

TEST(Winners, StoringForgetsEntriesTooOldToBeRecalled) {
  Winners table;
  const auto t0 = Winners::Clock::now();
  table.remember("a.example", ip("192.0.2.1"), t0);
  table.remember("b.example", ip("192.0.2.2"), t0 + 100s);
  EXPECT_EQ(table.size(), 2u);
  // At this moment a.example is exactly 300 s old and goes, b.example is 200 s old and stays, so
  // the size is 2 + 1 - 1 = 2.
  table.remember("c.example", ip("192.0.2.3"), t0 + 300s);
  EXPECT_EQ(table.size(), 2u);
  EXPECT_EQ(table.recall("b.example", {ip("192.0.2.2")}, t0 + 300s), 0u);
}

}  // namespace
}  // namespace jvr_engine::dns

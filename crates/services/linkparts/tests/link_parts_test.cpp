// A page's link list in parts: joined in index order once all are in, refused when the part is
// malformed, and dropped when it goes quiet or too many lists are open.
#include <gtest/gtest.h>

#include <chrono>

#include "skerrydownloadmanager/linkparts/linkparts.hpp"

namespace link_parts_test {

using namespace std::chrono_literals;
using skerrydownloadmanager::linkparts::Clock;
using skerrydownloadmanager::linkparts::Ignored;
using skerrydownloadmanager::linkparts::Joined;
using skerrydownloadmanager::linkparts::LinkParts;
using skerrydownloadmanager::linkparts::Waiting;

// Builds one numbered part. Tests pass a referer of their own only to see which part's fields
// survive the join.
jvr_ipc::Command part(std::string batch, std::uint32_t index, std::uint32_t count,
                      std::vector<std::string> links, std::string referer = "https://p.example/") {
  jvr_ipc::Command c;
  c.links = std::move(links);
  c.links_part = jvr_ipc::LinksPart{std::move(batch), index, count};
  c.referer = std::move(referer);
  return c;
}

// A fixed start instead of the real clock, so that ages such as 59.9 s and 60 s are exact and no
// test has to sleep.
const Clock::time_point t0 = Clock::time_point() + 1000h;

TEST(LinkParts, PartsInAnyOrderJoinInIndexOrderWithTheFirstPartsFields) {
  LinkParts parts;
  // The last index comes first, so this part's referer ends up in the joined command, while its
  // link still lands at the end.
  auto a = parts.add(part("p-1", 2, 3, {"c"}, "https://first.example/"), t0);
  ASSERT_TRUE(std::holds_alternative<Waiting>(a));
  EXPECT_EQ(std::get<Waiting>(a), (Waiting{1, 3}));
  auto b = parts.add(part("p-1", 0, 3, {"a1", "a2"}, "https://later.example/"), t0 + 1s);
  EXPECT_EQ(std::get<Waiting>(b), (Waiting{2, 3}));
  auto c = parts.add(part("p-1", 1, 3, {"b"}), t0 + 2s);
  ASSERT_TRUE(std::holds_alternative<Joined>(c));
  const jvr_ipc::Command& joined = std::get<Joined>(c).command;
  EXPECT_EQ(joined.links, (std::vector<std::string>{"a1", "a2", "b", "c"}));
  EXPECT_EQ(joined.referer, "https://first.example/");
  EXPECT_FALSE(joined.links_part.has_value());
  EXPECT_TRUE(parts.lists.empty());

  // With a count of 1 the part that opens the list also completes it, so the first answer is
  // already Joined.
  auto one = parts.add(part("single", 0, 1, {"x"}), t0);
  ASSERT_TRUE(std::holds_alternative<Joined>(one));
  EXPECT_EQ(std::get<Joined>(one).command.links, std::vector<std::string>{"x"});
}

TEST(LinkParts, MalformedPartsAreIgnored) {
  struct Case {
    const char* what;
    std::string batch;
    std::uint32_t index;
    std::uint32_t count;
  };
  // Indexes count from 0, so index 2 of 2 is one past the last slot.
  const Case cases[] = {
      {"a 65-character name", std::string(65, 'a'), 0, 2},
      {"an empty name", "", 0, 2},
      {"an underscore", "p_1", 0, 2},
      {"a space", "p 1", 0, 2},
      {"count 0", "p-1", 0, 0},
      {"count 257", "p-1", 0, 257},
      {"index equal to count", "p-1", 2, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // A fresh object for each case, so the check for no open lists speaks for this part alone.
    LinkParts parts;
    EXPECT_TRUE(
        std::holds_alternative<Ignored>(parts.add(part(c.batch, c.index, c.count, {"a"}), t0)));
    EXPECT_TRUE(parts.lists.empty());
  }
  LinkParts parts;
  // A command without links_part is not a part at all: add() answers Ignored and opens no list for
  // it.
  jvr_ipc::Command whole;
  whole.links = {"a"};
  EXPECT_TRUE(std::holds_alternative<Ignored>(parts.add(whole, t0)));
  // 64 characters and 256 parts are within the bounds.
  EXPECT_TRUE(
      std::holds_alternative<Waiting>(parts.add(part(std::string(64, 'Z'), 255, 256, {"a"}), t0)));
}

TEST(LinkParts, APartSentTwiceCountsOnceAndOtherCountsAreOtherLists) {
  LinkParts parts;
  parts.add(part("p", 0, 2, {"old"}), t0);
  // The second send replaces "old" in slot 0, so one of two slots is filled, as before.
  EXPECT_EQ(std::get<Waiting>(parts.add(part("p", 0, 2, {"new"}), t0)), (Waiting{1, 2}));
  // The same name with another count opens a second list, because a list is matched on both.
  EXPECT_EQ(std::get<Waiting>(parts.add(part("p", 0, 3, {"three"}), t0)), (Waiting{1, 3}));
  auto joined = parts.add(part("p", 1, 2, {"second"}), t0);
  ASSERT_TRUE(std::holds_alternative<Joined>(joined));
  EXPECT_EQ(std::get<Joined>(joined).command.links, (std::vector<std::string>{"new", "second"}));
  // The join removed the two-part list, and the three-part one goes on waiting.
  ASSERT_EQ(parts.lists.size(), 1u);
  EXPECT_EQ(parts.lists[0].parts.size(), 3u);
}

TEST(LinkParts, AFifthListEvictsTheOldestAndAQuietMinuteEndsOne) {
  LinkParts parts;
  // b's latest part is the oldest once a has had a second one.
  parts.add(part("a", 0, 3, {"1"}), t0);
  parts.add(part("b", 0, 2, {"1"}), t0 + 1s);
  parts.add(part("c", 0, 2, {"1"}), t0 + 2s);
  parts.add(part("d", 0, 2, {"1"}), t0 + 3s);
  // Moves a's time to t0 + 4 s, which leaves b, at t0 + 1 s, the oldest of the four.
  parts.add(part("a", 1, 3, {"2"}), t0 + 4s);
  // Four lists are already open, so b makes room for e. The others keep the order they were opened
  // in.
  parts.add(part("e", 0, 2, {"1"}), t0 + 5s);
  std::vector<std::string> open;
  for (const auto& list : parts.lists)
    open.push_back(list.batch);
  EXPECT_EQ(open, (std::vector<std::string>{"a", "c", "d", "e"}));

  // A list whose latest part is 59.9 s old stays; at 60 s it goes, whichever list the call is for.
  LinkParts quiet;
  quiet.add(part("q", 0, 2, {"1"}), t0);
  quiet.add(part("other", 0, 2, {"1"}), t0 + 59900ms);
  ASSERT_EQ(quiet.lists.size(), 2u);
  // q is now exactly 60 s old and goes, while other, updated 0.1 s ago, stays and has its slot 0
  // filled again.
  quiet.add(part("other", 0, 2, {"1"}), t0 + 60s);
  ASSERT_EQ(quiet.lists.size(), 1u);
  EXPECT_EQ(quiet.lists[0].batch, "other");
  // A clock reading before the latest part keeps the list.
  quiet.add(part("late", 0, 2, {"1"}), t0);
  // The list other was updated at t0 + 60 s, later than the t0 passed here, so it is kept beside
  // the new one.
  EXPECT_EQ(quiet.lists.size(), 2u);
}

}  // namespace link_parts_test

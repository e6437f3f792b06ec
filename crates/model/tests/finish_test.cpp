// Settling download groups and the snooze of the download-complete windows.
#include "skerrydownloadmanager/finish/finish.hpp"

#include <gtest/gtest.h>

namespace skerrydownloadmanager::finish {
namespace {

using S = Standing;

TEST(Finish, GroupsSettleOnlyWhenNoMemberWaits) {
  struct Case {
    const char* what;
    std::vector<Member> members;
    std::set<std::uint64_t> groups;
    std::vector<Settled> settled;
    std::set<std::uint64_t> left;
  };
  const Case cases[] = {
      {"a waiting member keeps its group open",
       {{1, 7, S::Finished}, {2, 7, S::Waiting}},
       {7},
       {},
       {7}},
      {"finished and failed members in list order",
       {{3, 7, S::Failed}, {1, 7, S::Finished}, {2, 7, S::Finished}},
       {7},
       {{7, {1, 2}, {3}}},
       {}},
      {"stopped members count for nothing",
       {{1, 7, S::Finished}, {2, 7, S::Stopped}},
       {7},
       {{7, {1}, {}}},
       {}},
      {"a group of stopped members leaves without a report", {{1, 7, S::Stopped}}, {7}, {}, {}},
      {"members of groups not asked about are ignored",
       {{1, 7, S::Finished}, {2, 8, S::Waiting}, {3, 9, S::Finished}},
       {9, 7},
       {{7, {1}, {}}, {9, {3}, {}}},
       {}},
      {"an open group beside a settled one",
       {{1, 5, S::Waiting}, {2, 6, S::Failed}},
       {5, 6},
       {{6, {}, {2}}},
       {5}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::set<std::uint64_t> groups = c.groups;
    EXPECT_EQ(settle(c.members, groups), c.settled);
    EXPECT_EQ(groups, c.left);
  }
}

TEST(Finish, OneFinishedMemberAloneIsShownByItsOwnWindow) {
  EXPECT_EQ(shown(Settled{7, {4}, {}}), 4u);
  EXPECT_EQ(shown(Settled{7, {4, 5}, {}}), std::nullopt);
  EXPECT_EQ(shown(Settled{7, {4}, {5}}), std::nullopt);
  EXPECT_EQ(shown(Settled{7, {}, {5}}), std::nullopt);
}

TEST(Finish, WindowsShowUnlessASnoozeRuns) {
  EXPECT_TRUE(active(Snooze{}, 100));
  EXPECT_FALSE(active(Snooze{101, false}, 100));
  EXPECT_TRUE(active(Snooze{100, false}, 100));
  EXPECT_FALSE(active(Snooze{std::nullopt, true}, 100));
}

}  // namespace
}  // namespace skerrydownloadmanager::finish

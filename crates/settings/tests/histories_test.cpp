#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "skerrydownloadmanager/settings/settings.hpp"

namespace {

using skerrydownloadmanager::settings::remember;
using List = std::vector<std::string>;

List numbered(int n) {
  List out;
  for (int i = 1; i <= n; ++i)
    out.push_back("t" + std::to_string(i));
  return out;
}

TEST(Histories, remember_puts_the_trimmed_text_first_once) {
  struct Case {
    const char* name;
    List before;
    std::string text;
    List after;
  };
  List twenty = numbered(20);
  List twenty_after = numbered(19);
  twenty_after.insert(twenty_after.begin(), "new");
  const Case cases[] = {
      {"empty list", {}, "a", {"a"}},
      {"third moves to front", {"a", "b", "c", "d"}, "c", {"c", "a", "b", "d"}},
      {"21st drops the oldest", twenty, "new", twenty_after},
      {"only blanks change nothing", {"a"}, " \t ", {"a"}},
      {"empty changes nothing", {"a"}, "", {"a"}},
      {"stored trimmed, replaces the other copy", {"a", "x"}, "  x \n", {"x", "a"}},
      {"case counts", {"Abc"}, "abc", {"abc", "Abc"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    List list = c.before;
    remember(list, c.text);
    EXPECT_EQ(list, c.after);
  }
}

TEST(Histories, an_overlong_list_is_cut_to_twenty) {
  List list = numbered(25);
  remember(list, "t3");
  ASSERT_EQ(list.size(), 20u);
  EXPECT_EQ(list.front(), "t3");
  EXPECT_EQ(list.back(), "t20");
}

}  // namespace

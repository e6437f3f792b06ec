// Rules on titles: word groups, wildcards, regular expressions, episode marks and filters.
#include <gtest/gtest.h>

#include "skerrydownloadmanager/rss/rules.hpp"
#include "skerrydownloadmanager/rss/store.hpp"

namespace skerrydownloadmanager::rss {
namespace {

// Checks how a rule decides on a title, from its word patterns or regular expressions through the
// episode filter to the episodes it has already taken. Most tests build a rule with rule_with and
// ask takes, which answers yes, no or an error text. The helpers for episode marks, filters and
// wildcards are also tested alone, so a failure there can be told from one in the rule's own
// logic.
Rule rule_with(std::string must, std::string must_not = "", bool regex = false,
               std::string episodes = "") {
  Rule r = Rule::make(1, "r");
  r.must = std::move(must);
  r.must_not = std::move(must_not);
  r.regex = regex;
  r.episodes = std::move(episodes);
  return r;
}

TEST(RssRules, WordsAndWildcardsDecideOnTitles) {
  struct Case {
    const char* must;
    const char* must_not;
    const char* title;
    bool taken;
  };
  // An empty must accepts any title, but "|" has groups without words, and such groups match
  // nothing: as must it takes no title, as must_not it blocks none. Plain words match inside
  // longer ones, so "cam" blocks "camera". A "?" needs one character, hence "ep?" takes "Ep1" and
  // not "Ep".
  const Case cases[] = {
      {"", "", "anything at all", true},
      {"", "", "", true},
      {"foo", "", "The FOO Show", true},
      {"a b|c", "", "only c here", true},
      {"a b|c", "", "b and a", true},
      {"a b|c", "", "just a", false},
      {"|", "", "a title", false},
      {" | ", "", "a title", false},
      {"", "|", "a title", true},
      {"ep?", "", "Ep1", true},
      {"ep?", "", "Ep", false},
      {"*", "", "", true},
      {"*", "", "whatever", true},
      {"s0?e0?", "", "Show S01E05 720p", true},
      {"", "cam", "Show camera edition", false},
      {"1080p x265|2160p", "", "Show 1080p x265", true},
      {"1080p x265|2160p", "", "Show 1080p", false},
      {"1080p x265|2160p", "", "Show 2160p", true},
      // Full lower-casing: the German sharp s and the Greek capital sigma.
      {"ΣΟΦΙΑ", "", "σοφια returns", true},
      {"sh*w", "", "SHOW 1", true},
      {"x*z", "", "xy", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.must) + " / " + c.must_not + " / " + c.title);
    const auto taken = rule_with(c.must, c.must_not).takes(c.title);
    // Stops here on an error, because the next line reads the value.
    ASSERT_TRUE(taken.has_value()) << taken.error();
    EXPECT_EQ(*taken, c.taken);
  }
}

TEST(RssRules, RegularExpressionsAreLinearAndTellTheirErrors) {
  EXPECT_EQ(rule_with("^the", "", true).takes("The FOO Show"), true);
  EXPECT_EQ(rule_with("show", "foo", true).takes("The FOO Show"), false);
  EXPECT_EQ(rule_with("  show  ", "", true).takes("The FOO Show"), true);
  // An unclosed group, a look-ahead and a back-reference. The last two are valid in back-tracking
  // engines, so they show that such syntax is reported as an error and not run.
  for (const char* bad : {"(", "(?=a)b", "(a)\\1"}) {
    SCOPED_TRACE(bad);
    const auto taken = rule_with(bad, "", true).takes("a title");
    ASSERT_FALSE(taken.has_value());
    EXPECT_FALSE(taken.error().empty());
  }
  // A bad must_not reports too, once must has matched.
  EXPECT_FALSE(rule_with("title", "(", true).takes("a title").has_value());
}

TEST(RssRules, EpisodeMarksAreTheLeftmostOnWordBoundaries) {
  struct Case {
    const char* title;
    std::optional<Episode> episode;
  };
  // An underscore counts as a word character, so "Show_S2E5" has no mark. "123x45" has none
  // either: "23x45" inside it does not start on a word boundary. With two marks in a title the
  // first one counts.
  const Case cases[] = {
      {"Show S02E05 720p", Episode{2, 5}},
      {"Show s2 e5", Episode{2, 5}},
      {"Show S02-E05", Episode{2, 5}},
      {"Show 2x05", Episode{2, 5}},
      {"ShowS2E5", std::nullopt},
      {"Show_S2E5", std::nullopt},
      {"Show 12x345", Episode{12, 345}},
      {"Show 123x45", std::nullopt},
      {"Show 1x02 then S03E04", Episode{1, 2}},
      {"no episode here", std::nullopt},
      // Unicode digits match the pattern but are no plain numbers.
      {"Show S\u0662E\u0663", std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.title);
    EXPECT_EQ(episode(c.title), c.episode);
  }
  // Keys carry no leading zeros, so S01E02 and 1x02 share one key.
  EXPECT_EQ(episode_key(1, 2), "S1E2");
}

TEST(RssRules, EpisodeFiltersParseOrSayWhy) {
  using R = std::vector<Range>;
  // A range is season, first episode, last episode. "2x5-" has no last episode, and a bare "3"
  // means season 3 from episode 1 with no end.
  EXPECT_EQ(parse_episodes("1x1-10; 2x5-; 3"),
            (R{{1, 1, 10}, {2, 5, std::nullopt}, {3, 1, std::nullopt}}));
  EXPECT_EQ(parse_episodes("4X7"), (R{{4, 7, 7}}));
  // A lone separator is valid and gives no ranges, which differs from a blank filter when a rule
  // applies it.
  EXPECT_EQ(parse_episodes(";"), R{});
  EXPECT_EQ(parse_episodes("+2x+3"), (R{{2, 3, 3}}));
  for (const char* bad : {"2x10-3", "x5", "3x", "3-5", "S1E1", "99999999999x1"}) {
    SCOPED_TRACE(bad);
    // The message quotes the filter without the spaces added around it here.
    EXPECT_EQ(parse_episodes(std::string(" ") + bad + " "),
              std::unexpected("not an episode filter: " + std::string(bad)));
    EXPECT_FALSE(episodes_ok(bad));
  }
}

TEST(RssRules, TheFilterAndTheTakenEpisodesDecideAfterTheWords) {
  struct Case {
    const char* episodes;
    const char* title;
    bool taken;
  };
  // A range without an end also takes later seasons: "2" accepts S05E01 and refuses S01E20. A
  // single episode such as "2x3" accepts just that one. The filter ";" takes nothing, while a
  // blank one is no filter and lets titles without an episode through.
  const Case cases[] = {
      {"2", "Show S02E01", true},           {"2", "Show S02E09", true},
      {"2", "Show S05E01", true},           {"2", "Show S01E20", false},
      {"2x3", "Show S02E03", true},         {"2x3", "Show S02E04", false},
      {";", "Show S02E03", false},          {"1x1-10", "Show without number", false},
      {"1x1-10", "Show S01E10", true},      {"1x1-10", "Show S01E11", false},
      {"   ", "Show without number", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.episodes) + " / " + c.title);
    EXPECT_EQ(rule_with("", "", false, c.episodes).takes(c.title), c.taken);
  }
  EXPECT_EQ(rule_with("", "", false, "2x9-3").takes("Show S02E05"),
            std::unexpected(std::string("not an episode filter: 2x9-3")));

  // The done list holds episode keys. S01E05 is refused because its key S1E5 is listed, a title
  // without an episode adds nothing, and S02E01 followed by 2x01 adds S2E1 once.
  Rule r = rule_with("show");
  r.done = {"S1E5"};
  EXPECT_EQ(r.takes("Show S01E05"), false);
  r.took("Show without number");
  EXPECT_EQ(r.done, std::vector<std::string>{"S1E5"});
  r.took("Show S02E01");
  r.took("Show 2x01");
  EXPECT_EQ(r.done, (std::vector<std::string>{"S1E5", "S2E1"}));
  // An empty feed list means all feeds; naming one narrows the rule to it.
  EXPECT_TRUE(r.watches(9));
  r.feeds = {3};
  EXPECT_FALSE(r.watches(9));
  EXPECT_TRUE(r.watches(3));
}

#ifdef JVR_TEST_HOOKS
// A run of stars over a long title costs steps in proportion to title times word, never
// one try per way of splitting the title.
TEST(RssRules, StarsMatchInLinearSteps) {
  // The title has no "b", so the match cannot succeed and the search has to run to its end.
  const std::string title(10'000, 'a');
  const std::string word = "*a*a*a*a*a*a*b";
  // The counter is never reset, so the cost is a difference of two readings.
  const std::uint64_t before = wild_steps();
  EXPECT_FALSE(contains_wild(title, word));
  const std::uint64_t steps = wild_steps() - before;
  // The 2 stands for the stars contains_wild puts around the word. With 14 characters in the word
  // the limit is 10,000 * 16 = 160,000 steps.
  EXPECT_LE(steps, title.size() * (word.size() + 2));
  EXPECT_TRUE(contains_wild(title + "b", word));
}
#endif

}  // namespace
}  // namespace skerrydownloadmanager::rss

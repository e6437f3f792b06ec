// The store's file and its start, and what fetches do to feeds and rules.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <fstream>
#include <functional>

#include "jvr_test/temp_dir.hpp"
#include "skerrydownloadmanager/rss/file.hpp"
#include "skerrydownloadmanager/rss/store.hpp"

namespace skerrydownloadmanager::rss {
namespace {

namespace fs = std::filesystem;

// Tests the store in two halves. The first covers its JSON file: encode and decode, and load,
// which sets a file it cannot use aside and starts empty. The second drives feeds and rules
// through fetches in a row, where later expectations build on the state earlier calls left, so the
// order of statements inside those tests matters. The article helper gives entries a magnet link
// unless told otherwise, because an entry without a torrent is not offered to the rules.
Article article(std::string id, std::string title, std::string torrent = "magnet:?x") {
  return Article{std::move(id), std::move(title), std::move(torrent), "", "", std::nullopt};
}

TEST(RssStore, TheFileKeepsItsKeyOrderAndLeavesFeedsGoneOutWhenFalse) {
  Store store;
  Feed f;
  f.id = 3;
  f.url = "https://h/feed.xml";
  f.articles = {article("a", "A")};
  f.seen = {"a"};
  store.feeds = {f};
  Rule on = Rule::make(4, "on");
  Rule gone = Rule::make(5, "gone");
  gone.feeds_gone = true;
  store.rules = {on, gone};
  // Above the largest id in use, 5, so decode has no reason to raise it and the comparison at the
  // end can hold.
  store.next_id = 6;
  store.note(7, "noted");
  const std::string text = encode(store);
  // First and last position agree, so the key occurs no more than once although there are two
  // rules; the next check makes sure it is there.
  EXPECT_EQ(text.find("\"feeds_gone\""), text.rfind("\"feeds_gone\""));
  // A failed find returns npos, which is larger than any size, so "less than size" means "found".
  // The checks below use the same form.
  EXPECT_LT(text.find("\"done\": [],\n      \"feeds_gone\": true"), text.size());
  EXPECT_LT(text.find("\"size\": null"), text.size());
  EXPECT_LT(text.find("\"fetched\": null,\n      \"error\": null"), text.size());
  EXPECT_LT(text.find("\"feeds\""), text.find("\"rules\""));
  EXPECT_LT(text.find("\"minutes\": 30,\n  \"next_id\": 6,\n  \"log\""), text.size());
  EXPECT_FALSE(text.ends_with("\n"));
  EXPECT_EQ(decode(text), store);
}

TEST(RssStore, ReadingCorrectsIdsAndIntervalAndRefusesWrongFiles) {
  struct Case {
    const char* text;
    std::optional<std::pair<std::uint32_t, std::uint64_t>> minutes_and_next;
  };
  // A missing interval gives 30 and one below 5 is raised to 5. next_id is raised above the
  // largest id among feeds and rules: with ids 3, 9 and 12 a stored 5 becomes 13, while a stored
  // 40 stays. Unknown keys are ignored, but a missing url, a repeated key, a wrong type, a log
  // entry of three parts or text after the object refuses the whole file.
  const Case cases[] = {
      {"{}", std::pair(30u, 1ull)},
      {R"({"minutes":0,"next_id":0})", std::pair(5u, 1ull)},
      {R"({"minutes":3})", std::pair(5u, 1ull)},
      {R"({"minutes":7})", std::pair(7u, 1ull)},
      {R"({"feeds":[{"id":3,"url":"u"},{"id":9,"url":"v"}],
           "rules":[{"id":12,"name":"n","enabled":true}],"next_id":5})",
       std::pair(30u, 13ull)},
      {R"({"feeds":[{"id":3,"url":"u"}],"next_id":40,"unknown":[1]})", std::pair(30u, 40ull)},
      {R"({"feeds":[{"id":3}]})", std::nullopt},
      {R"({"minutes":1,"minutes":2})", std::nullopt},
      {R"({"rules":[{"id":1,"name":"n","enabled":"yes"}]})", std::nullopt},
      {R"({"log":[[1,"a",3]]})", std::nullopt},
      {R"({} x)", std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    const auto store = decode(c.text);
    // Compared first, so that a refused text counts as a pass just when the case expects a
    // refusal.
    ASSERT_EQ(store.has_value(), c.minutes_and_next.has_value());
    if (store) {
      EXPECT_EQ(store->minutes, c.minutes_and_next->first);
      EXPECT_EQ(store->next_id, c.minutes_and_next->second);
    }
  }
}

// A file that cannot be taken is set aside; when even that fails, saves are held back.
TEST(RssStore, AFileThatCannotBeTakenIsNeverOverwritten) {
  struct Case {
    const char* what;
    std::expected<std::optional<std::string>, std::string> read;
    bool rename_works;
    bool renamed;
    bool held;
  };
  using Text = std::optional<std::string>;
  // The flags are whether the rename works, whether one is attempted, and whether saves are held.
  // A missing file is a successful read of nothing, so it is not moved. The stuck case has the
  // attempt and the hold together, since the file that could not be read is still in its place.
  const Case cases[] = {
      {"missing", Text{}, true, false, false},
      {"good", Text{R"({"feeds":[{"id":2,"url":"u"}]})"}, true, false, false},
      {"not JSON", Text{"{"}, true, true, false},
      {"not UTF-8", Text{"{\"x\":\"\xff\"}"}, true, true, false},
      {"unreadable", std::unexpected(std::string("Input/output error")), true, true, false},
      {"unreadable and stuck", std::unexpected(std::string("Input/output error")), false, true,
       true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::optional<std::pair<fs::path, fs::path>> moved;
    LoadSteps steps;
    steps.read = [&](const fs::path&) { return c.read; };
    steps.rename = [&](const fs::path& from, const fs::path& to) -> kiln_os::IoResult<void> {
      // Noted before the result is chosen, so a rename that fails is still seen as attempted.
      moved = std::pair(from, to);
      if (c.rename_works) return {};
      return std::unexpected(kiln_os::IoError::from_errno(EBUSY));
    };
    const Loaded loaded = load(fs::path("/d/rss.json"), steps);
    EXPECT_EQ(moved.has_value(), c.renamed);
    if (moved) {
      EXPECT_EQ(moved->first, "/d/rss.json");
      EXPECT_EQ(moved->second, "/d/rss.json.bad");
    }
    EXPECT_EQ(loaded.hold.has_value(), c.held);
    EXPECT_EQ(loaded.store.feeds.size(), std::string_view(c.what) == "good" ? 1u : 0u);
  }
  // No path, which is what Store::path gives without a data folder, also starts an empty store.
  EXPECT_EQ(load(std::nullopt).store, Store{});
}

TEST(RssStore, WhatCannotBeReadOnDiskIsSetAsideAndTold) {
  struct Case {
    const char* what;
    std::function<void(const fs::path&)> make;
    const char* why;
  };
  // The last field is a part of the reason expected inside the recovery message.
  const Case cases[] = {
      {"damaged", [](const fs::path& p) { std::ofstream(p) << "{\n"; }, "parse error"},
      // A FIFO without a writer would hold the start for ever.
      {"FIFO", [](const fs::path& p) { ASSERT_EQ(::mkfifo(p.c_str(), 0600), 0); },
       "a FIFO, not a file"},
      {"folder", [](const fs::path& p) { fs::create_directory(p); }, "a folder, not a file"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // A new folder per case, so a .bad file from one case cannot satisfy the check in the next.
    jvr_test::TempDir dir;
    const fs::path path = dir / "rss.json";
    c.make(path);
    const Loaded loaded = load(path);
    EXPECT_EQ(loaded.store, Store{});
    // The rename worked, so later saves may use the old name again.
    EXPECT_FALSE(loaded.hold);
    EXPECT_FALSE(fs::exists(path));
    EXPECT_TRUE(fs::exists(dir / "rss.json.bad"));
    ASSERT_TRUE(loaded.recovery);
    EXPECT_TRUE(loaded.recovery->starts_with("rss.json could not be read (")) << *loaded.recovery;
    EXPECT_NE(loaded.recovery->find(c.why), std::string::npos) << *loaded.recovery;
    EXPECT_TRUE(loaded.recovery->ends_with(
        ") and is kept as rss.json.bad; the feeds and rules start empty."))
        << *loaded.recovery;
  }
  jvr_test::TempDir dir;
  // A missing file is the normal first start, so there is nothing to tell.
  EXPECT_FALSE(load(dir / "rss.json").recovery);
  // The folder "sub" does not exist yet; write has to create it.
  ASSERT_TRUE(write(dir / "sub" / "rss.json", "{}"));
  EXPECT_TRUE(fs::exists(dir / "sub" / "rss.json"));
}

TEST(RssStore, FetchesMergeEntriesAndRulesPickNewOnes) {
  Store store;
  ASSERT_EQ(store.add_feed("  https://h/feed.xml "), 1u);
  // The same address without the spaces returns the first id and adds no second feed, which is why
  // the next new one gets 2.
  EXPECT_EQ(store.add_feed("https://h/feed.xml"), 1u);
  EXPECT_FALSE(store.add_feed("ftp://h/feed.xml").has_value());
  EXPECT_EQ(store.add_feed("nothing"), std::unexpected(std::string("not a web address: nothing")));
  ASSERT_EQ(store.add_feed("https://h/other.xml"), 2u);
  Rule first = Rule::make(store.new_id(), "first");
  first.must = "show";
  Rule off = Rule::make(store.new_id(), "off");
  off.enabled = false;
  Rule second = Rule::make(store.new_id(), "second");
  // The vector's order decides who is asked first, not the ids: "off" stands in front to show that
  // a disabled rule lets entries through to the next.
  store.rules = {off, first, second};

  // The first fetch marks everything seen and picks nothing.
  EXPECT_TRUE(store.fetched(1, Parsed{"T", {article("a", "Show S01E01")}}, 100).empty());
  EXPECT_EQ(store.feeds[0].title, "T");
  EXPECT_EQ(store.feeds[0].seen, std::vector<std::string>{"a"});
  // Feed 2 has never been fetched and stays due throughout. Feed 1, fetched at 100, comes back
  // after 30 * 60 = 1800 seconds, and also at 99, when its fetch time lies in the future.
  EXPECT_EQ(store.due(100), std::vector<std::uint64_t>{2});
  EXPECT_EQ(store.due(100 + 1799), std::vector<std::uint64_t>{2});
  EXPECT_EQ(store.due(100 + 1800), (std::vector<std::uint64_t>{1, 2}));
  EXPECT_EQ(store.due(99), (std::vector<std::uint64_t>{1, 2}));

  // "b" goes to the first rule as S1E5. "c" is the same episode, so it falls to the second rule,
  // which has no words and takes anything. "d" lacks "show" and goes there too. "e" has no torrent
  // and is not picked.
  const auto picks =
      store.fetched(1,
                    Parsed{"",
                           {article("b", "Show S01E05 720p"), article("c", "Show S01E05 1080p"),
                            article("d", "Other thing"), article("e", "Show S01E06", "")}},
                    200);
  // The second quality of one episode passes the first rule by, which has taken it already.
  ASSERT_EQ(picks.size(), 3u);
  EXPECT_EQ(picks[0].rule, first.id);
  EXPECT_EQ(picks[0].article.id, "b");
  EXPECT_EQ(picks[1].rule, second.id);
  EXPECT_EQ(picks[1].article.id, "c");
  EXPECT_EQ(picks[2].rule, second.id);
  EXPECT_EQ(picks[2].article.id, "d");
  EXPECT_EQ(store.rules[1].done, std::vector<std::string>{"S1E5"});
  // The second document had an empty title, which leaves the earlier one in place.
  EXPECT_EQ(store.feeds[0].title, "T");
  // The new document's ids come first and "a", no longer in it, follows. "e" is listed although no
  // rule could take it.
  EXPECT_EQ(store.feeds[0].seen, (std::vector<std::string>{"b", "c", "d", "e", "a"}));
  EXPECT_EQ(store.feeds[0].articles.back().id, "a");

  store.failed(2, "broken", 300);
  EXPECT_EQ(store.feeds[1].error, "broken");
  // A feed whose first fetch failed hands its entries to the rules at its first good one.
  EXPECT_EQ(store.fetched(2, Parsed{"", {article("x", "Show S02E01")}}, 400).size(), 1u);
  EXPECT_FALSE(store.feeds[1].error);

  // Four entries of feed 1 (b, c, e and a) and one of feed 2 contain "show". The local rule has an
  // empty done list, because the store recorded S1E5 in its own copy, and a preview also lists
  // "e", which has no torrent.
  EXPECT_EQ(store.preview(first).size(), 5u);
  first.feeds = {1, 2};
  store.rules = {first};
  store.remove_feed(0);
  EXPECT_TRUE(store.rules[0].enabled);
  // Index 0 again, because the remaining feed moved up. The rule keeps running after losing one of
  // its two feeds and is switched off with the last.
  store.remove_feed(0);
  EXPECT_FALSE(store.rules[0].enabled);
  EXPECT_TRUE(store.rules[0].feeds_gone);

  // Notes 0 to 50 are one more than the log keeps, so the oldest, "0", is dropped.
  for (int i = 0; i < 51; ++i)
    store.note(i, std::to_string(i));
  EXPECT_EQ(store.log.size(), 50u);
  EXPECT_EQ(store.log.front().second, "1");
  Store zero;
  zero.next_id = 0;
  EXPECT_EQ(zero.new_id(), 1u);
  EXPECT_EQ(zero.next_id, 2u);
}

// Fetches in a row: `seen` holds each id once, the latest fetch's first, so an entry that left
// and came back is no news while the list still holds it, however many entries stayed.
TEST(RssStore, SeenHoldsEachIdOnceSoAReturningEntryIsNoNews) {
  const auto ids = [](const std::string& prefix, int from, int to) {
    std::vector<std::string> out;
    for (int i = from; i < to; ++i)
      out.push_back(prefix + std::to_string(i));
    return out;
  };
  const auto joined = [](std::vector<std::string> a, const std::vector<std::string>& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
  };
  struct Case {
    const char* name;
    std::vector<std::vector<std::string>> fetches;
    std::vector<std::string> fresh;  // of the last fetch
    std::vector<std::string> seen;
  };
  // 499 ids, so that one more makes a feed of 500 entries.
  const std::vector<std::string> stay = ids("f", 0, 499);
  // In the first case x leaves for two fetches. The list is then 500 current ids with x behind
  // them, so x is still known when it returns and y moves to the end. In the last case 600 new ids
  // leave room for 400 of the older 600, which shows the limit of a thousand.
  const Case cases[] = {
      {"an entry of a 500-entry feed leaves, one unchanged fetch, it comes back",
       {joined({"x"}, stay), joined(stay, {"y"}), joined(stay, {"y"}), joined({"x"}, stay)},
       {},
       joined(joined({"x"}, stay), {"y"})},
      {"an id twice in one document", {{"a", "b", "a"}, {"c", "a"}}, {"c"}, {"c", "a", "b"}},
      {"the newest thousand ids stay",
       {ids("g", 0, 600), ids("h", 0, 600)},
       ids("h", 0, 600),
       joined(ids("h", 0, 600), ids("g", 0, 400))},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Feed feed{.id = 1, .url = "https://h/feed.xml"};
    std::vector<Article> fresh;
    std::int64_t now = 100;
    for (const auto& fetch : c.fetches) {
      Parsed parsed;
      for (const std::string& id : fetch)
        parsed.articles.push_back(article(id, "Entry " + id));
      // Overwritten by each fetch, so the last report is what remains. A first fetch reports
      // nothing, hence at least two per case.
      fresh = feed.take(std::move(parsed), now++);
    }
    std::vector<std::string> fresh_ids;
    for (const Article& a : fresh)
      fresh_ids.push_back(a.id);
    EXPECT_EQ(fresh_ids, c.fresh);
    EXPECT_EQ(feed.seen, c.seen);
  }
}

}  // namespace
}  // namespace skerrydownloadmanager::rss

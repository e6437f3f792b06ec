// What the feed tick makes of looked-up torrents: a download, or a note why not.
#include <gtest/gtest.h>

#include "app_fixture.hpp"
#include "jvr_test/http_server.hpp"
#include "jvr_test/temp_dir.hpp"
#include "skerrydownloadmanager/rss/file.hpp"

namespace skerrydownloadmanager::app {
namespace {

// Stands in for the feed's network side. SetUp puts feed 1 and rule 2 into the controller, and the
// tests push ready-made results into rss_events and call rss_tick, which turns them into rows,
// notes and feed state in the same call. The notes in work.rss.log are what most checks read.
class RssTick : public AppTest {
 public:
  void SetUp() override {
    AppTest::SetUp();
    app = make();
    app->list.download_dir.path = downloads.path();
    rss::Feed feed;
    feed.id = 1;
    feed.url = "https://h/feed.xml";
    feed.title = "Shows";
    app->work.rss.feeds.push_back(feed);
    rss::Rule rule = rss::Rule::make(2, "HD");
    // The blanks around the folder are deliberate: the added row must land in downloads / "shows",
    // so they have to be trimmed before the path is used.
    rule.folder = "  " + (downloads / "shows").string() + " ";
    // Adding for later keeps the tests from starting a torrent, so the few bytes that meta()
    // supplies are enough.
    rule.later = true;
    app->work.rss.rules.push_back(rule);
  }
  static jvr_torrent::Meta meta(std::string hash) {
    jvr_torrent::Meta m;
    m.name = "episode.bin";
    m.hash = std::move(hash);
    m.files = {{"episode.bin", 10}};
    m.bytes = {'d', 'e'};
    return m;
  }
  // The event carries the rule's id and then feed 1. A rule id that does not exist plays the part
  // of a rule removed while its lookup was running.
  void looked_up(std::uint64_t rule, std::expected<jvr_torrent::Meta, std::string> result) {
    app->work.rss_events->push(
        RssEvent{RssEvent::LookedUp{rule, 1, "Show S01E01", std::move(result)}});
    app->rss_tick();
  }
  std::string last_note() const {
    return app->work.rss.log.empty() ? std::string() : app->work.rss.log.back().second;
  }

  // Declared before the controller so that it is destroyed after it; the folder is still there
  // while the controller shuts down.
  jvr_test::TempDir downloads;
  std::unique_ptr<App> app;
};

TEST_F(RssTick, ALookedUpTorrentIsAddedOrNotedOnce) {
  looked_up(9, meta(std::string(40, 'a')));
  EXPECT_TRUE(app->work.rss.log.empty()) << "a removed rule's answer is dropped";

  looked_up(2, std::unexpected(std::string("no peer sent the torrent's file list in time")));
  EXPECT_EQ(last_note(), "Show S01E01: not added: no peer sent the torrent's file list in time");

  fs::create_directories(downloads / "shows");
  // A file of the torrent's own name is already on disk. The torrent must then be refused rather
  // than laid over it; the file is removed again before the next torrent, which has the same
  // names.
  jvr_test::write_file(downloads / "shows" / "episode.bin", "old");
  looked_up(2, meta(std::string(40, 'b')));
  EXPECT_EQ(last_note(), "Show S01E01: not added: files of its names are already in " +
                             (downloads / "shows").string());
  fs::remove(downloads / "shows" / "episode.bin");

  const std::string hash(40, 'c');
  looked_up(2, meta(hash));
  EXPECT_EQ(last_note(), "Show S01E01: added by HD");
  const auto row = std::ranges::find_if(
      app->list.items, [&](const model::Item& r) { return r.torrent && r.torrent->hash == hash; });
  ASSERT_NE(row, app->list.items.end());
  EXPECT_EQ(row->dest.parent_path(), downloads / "shows");
  EXPECT_EQ(row->category, model::Category(model::Category::Tag::Torrents));
  EXPECT_FALSE(row->live) << "a rule that adds for later starts nothing";
  EXPECT_EQ(row->log.back().text, "Added by the RSS rule HD from Shows");

  // The same hash a second time brings a note but no second row, so the count of torrent rows
  // stays 1.
  looked_up(2, meta(hash));
  EXPECT_EQ(last_note(), "Show S01E01: already in the list");
  EXPECT_EQ(
      std::ranges::count_if(app->list.items, [](const auto& r) { return r.torrent.has_value(); }),
      1);

  // Every note was saved with the store.
  app->links.rss_saver.flush();
  // The flush puts the pending save on disk first. The file is then decoded and its whole log
  // compared, so a note that was shown but not saved would be noticed.
  const auto saved = rss::decode(jvr_test::read_file(data_folder() / "rss.json"));
  ASSERT_TRUE(saved);
  EXPECT_EQ(saved->log, app->work.rss.log);
}

TEST_F(RssTick, FetchResultsReachTheFeedAndTheRules) {
  // The lower-case word has to match the title "Show S01E01", so the rule matches without regard
  // to letter case.
  app->work.rss.rules[0].must = "show";
  app->work.rss.feeds[0].fetched = 5;
  // Marks the fetch of feed 1 as running, as rss_fetch would. The tick must clear the mark, or the
  // feed could not be fetched again.
  app->work.rss_fetches.insert(1);
  rss::Parsed parsed{"Shows", {{"g", "Show S01E01", "magnet:?xt=urn:btih:x", "", "", {}}}};
  app->work.rss_events->push(RssEvent{RssEvent::Fetched{1, parsed}});
  app->rss_tick();
  EXPECT_FALSE(app->work.rss_fetches.contains(1));
  // The episode is remembered without its leading zeros: S01E01 becomes S1E1.
  EXPECT_EQ(app->work.rss.rules[0].done, std::vector<std::string>{"S1E1"});
  EXPECT_EQ(app->work.rss.feeds[0].seen, std::vector<std::string>{"g"});

  // A failed fetch sets the feed's error and leaves its seen entries alone. The result for feed 7,
  // which does not exist, is passed over.
  app->work.rss_events->push(RssEvent{RssEvent::Fetched{1, std::unexpected(std::string("gone"))}});
  app->work.rss_events->push(RssEvent{RssEvent::Fetched{7, std::unexpected(std::string("x"))}});
  app->rss_tick();
  EXPECT_EQ(app->work.rss.feeds[0].error, "gone");
  EXPECT_EQ(app->work.rss.feeds[0].seen, std::vector<std::string>{"g"});
}

// A feed asked for again while its fetch runs is fetched once; the answer ends the fetch.
TEST_F(RssTick, AFeedHasOneFetchAtATime) {
  jvr_test::HttpServer server;
  server.on("/feed.xml",
            jvr_test::HttpResponse::text(200,
                                         "<rss><channel><title>T</title><item><guid>g</guid></item>"
                                         "</channel></rss>"));
  // Takes the place of the controller from SetUp, because a real fetch needs a runtime; feed and
  // rules are empty again, so feeds[0] is the one added below.
  app = make({}, std::make_shared<jvr_engine::rt::Runtime>(2));
  rss::Feed feed;
  feed.id = 1;
  feed.url = server.url("/feed.xml");
  app->work.rss.feeds.push_back(feed);
  app->rss_fetch(1);
  // The second call finds feed 1 already in rss_fetches and starts nothing; 5 is no feed's id and
  // leaves no mark either.
  app->rss_fetch(1);
  app->rss_fetch(5);
  EXPECT_EQ(app->work.rss_fetches, std::set<std::uint64_t>{1});
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  // The answer arrives on the runtime's threads but is taken in by rss_tick alone, so the loop has
  // to keep ticking. The deadline stops a lost answer from hanging the test.
  while (!app->work.rss.feeds[0].fetched && std::chrono::steady_clock::now() < deadline) {
    app->rss_tick();
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  EXPECT_EQ(app->work.rss.feeds[0].seen, std::vector<std::string>{"g"});
  EXPECT_EQ(app->work.rss.feeds[0].title, "T");
  EXPECT_TRUE(app->work.rss_fetches.empty());
  // A count of one shows that the repeated request was dropped, not merely put off until the first
  // had ended.
  EXPECT_EQ(server.request_count(), 1u);
}

}  // namespace
}  // namespace skerrydownloadmanager::app

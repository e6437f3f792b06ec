// Feeds in the real program, headless: feeds served on 127.0.0.1, a rule that adds a torrent
// aria2c seeds, hostile documents, and the store file across restarts and kills.
#include <gtest/gtest.h>

#include <csignal>
#include <fstream>
#include <mutex>
#include <set>

#include "headless_run.hpp"
#include "skerrydownloadmanager/rss/file.hpp"
#include "skerrydownloadmanager/rss/parse.hpp"
#include "torrent_seeder.hpp"

namespace {

using namespace headless_run;
namespace rss = skerrydownloadmanager::rss;

// Missing parent folders are made first, so a test can write into a data folder that nothing has
// created yet. The stream is a temporary, destroyed at the end of its statement, so the bytes are
// flushed and the file closed before the function returns. Binary mode keeps them exact.
void put(const fs::path& path, const std::string& text) {
  fs::create_directories(path.parent_path());
  std::ofstream(path, std::ios::binary) << text;
}

// Writes the very file the program loads at start and saves while running. The tests here call it,
// directly or through age(), only while no program runs on that folder, so the two don't overwrite
// each other.
void save_store(const fs::path& data, const rss::Store& store) {
  put(data / "rss.json", rss::encode(store));
}

// None means the bytes did not decode, which lets a waiting caller try again instead of failing.
std::optional<rss::Store> store_of(const fs::path& data) {
  auto store = rss::decode(jvr_test::read_file(data / "rss.json"));
  if (!store) return std::nullopt;
  return std::move(*store);
}

// The store file once `done` holds for it, within a generous time.
std::optional<rss::Store> store_when(const fs::path& data,
                                     const std::function<bool(const rss::Store&)>& done) {
  // Kept outside the lambda so that the caller gets the very store that satisfied `done`. Reading
  // the file once more after the wait could give a later save.
  std::optional<rss::Store> last;
  const bool met = jvr_test::eventually([&] {
    last = store_of(data);
    return last && done(*last);
  });
  if (!met) return std::nullopt;
  return last;
}

// A fetch that ended in an error counts too: the hostile feeds are waited for with this same
// check. With no feeds it holds at once.
bool all_fetched(const rss::Store& s) {
  return std::ranges::all_of(s.feeds, [](const rss::Feed& f) { return f.fetched.has_value(); });
}

// The feed is due again at the next start: its last fetch lies an hour back.
void age(const fs::path& data) {
  // Call it between runs. An ASSERT here leaves only this helper, not the test that called it.
  // Feeds not fetched yet keep their empty time.
  auto store = store_of(data);
  ASSERT_TRUE(store);
  for (rss::Feed& f : store->feeds)
    if (f.fetched) f.fetched = *f.fetched - 3600;
  save_store(data, *store);
}

// Expects an orderly exit with code 0, not merely an end. The pointer keeps the finished child
// until the next start() is assigned over it.
void stop(std::unique_ptr<jvr_test::Child>& program) {
  program->kill(SIGTERM);
  EXPECT_EQ(program->wait(kGenerous), 0);
}

// Nothing is escaped: `guid` and `title` must be plain text without markup characters, while
// `inner` is markup put in as it stands.
std::string item(const std::string& guid, const std::string& title, const std::string& inner) {
  return "<item><guid>" + guid + "</guid><title>" + title + "</title>" + inner + "</item>";
}

// The torrent prefix is declared here because items may carry a torrent:magnetURI element. The
// channel title is what the first test expects to find stored for the feed.
std::string feed_of(const std::string& items) {
  return "<?xml version=\"1.0\"?><rss version=\"2.0\" "
         "xmlns:torrent=\"http://xmlns.ezrss.it/0.1/\"><channel><title>Shows</title>" +
         items + "</channel></rss>";
}

std::size_t torrent_rows(const fs::path& data) {
  const auto list = list_now(data);
  if (!list) return 0;
  return static_cast<std::size_t>(std::ranges::count_if(
      list->downloads, [](const auto& d) { return d.url.starts_with("magnet:"); }));
}

// Serves fixed documents and counts the requests for each path, so a test can show that something
// was not asked for. The handlers hold `this`, so the object has to stay where it was made.
struct Served {
  jvr_test::HttpServer server;
  std::mutex lock;
  std::map<std::string, std::size_t> hits;

  // The handler owns its copy of the body. Serving a path again gives it a new document for the
  // next run, while its count goes on, since counts are kept by path.
  void serve(const std::string& path, std::string body, std::string type = "application/rss+xml") {
    server.on(path, [this, path, body = std::move(body), type](const jvr_test::HttpRequest&) {
      {
        // Handlers may run on the server's threads while the test reads the counts. The inner
        // block lets the lock go before the response is built.
        std::lock_guard guard(lock);
        ++hits[path];
      }
      jvr_test::HttpResponse response;
      response.headers.set("Content-Type", type);
      response.body = body;
      return response;
    });
  }
  std::size_t hit(const std::string& path) {
    std::lock_guard guard(lock);
    // Indexing adds a zero for a path nobody has requested, so asking about one yields 0.
    return hits[path];
  }
};

// A first fetch only learns the entries; a new one of a wanted episode becomes a torrent
// download that really arrives; the same episode again in another quality is left alone.
TEST(HeadlessRss, ARuleAddsANewEpisodeOnceAndOnlyOnce) {
  Seeder seeder("show.s01e03.bin");
  ASSERT_EQ(seeder.hash.size(), 40u);
  Served served;
  served.serve("/show.torrent", jvr_test::read_file(seeder.torrent), "application/x-bittorrent");
  // The same torrent bytes under a second path: requests for this path alone then tell whether the
  // later 2160p entry was looked up.
  served.serve("/other.torrent", jvr_test::read_file(seeder.torrent), "application/x-bittorrent");
  // Both entries fit the rule set up below, one through an enclosure and one through a magnet
  // link. An empty log after the first run therefore shows that entries were learned and not
  // taken, rather than that nothing matched.
  const std::string first_items =
      item("g1", "Show S01E01 1080p",
           "<enclosure url=\"" + served.server.url("/show.torrent") +
               "\" type=\"application/x-bittorrent\" length=\"716800\"/>") +
      item("g2", "Show S01E02 1080p",
           "<torrent:magnetURI>" + seeder.magnet("two") + "</torrent:magnetURI>");
  served.serve("/feed.xml", feed_of(first_items));

  jvr_test::TempDir tmp;
  const fs::path data = tmp / "data";
  const fs::path folder = tmp / "shows";
  save_settings(data, quiet_torrents());
  rss::Store initial;
  initial.feeds.push_back(rss::Feed{.id = 1, .url = served.server.url("/feed.xml")});
  rss::Rule rule = rss::Rule::make(2, "Shows in HD");
  // Both qualities are named and episode 3 lies within 1 to 10, so the 2160p copy in the third run
  // is meant to be held back by the episode already noted as done, not by these filters.
  rule.must = "show 1080p|2160p";
  rule.episodes = "1x1-10";
  rule.folder = folder.string();
  initial.rules.push_back(rule);
  save_store(data, initial);

  // The seeder is the one peer the session is told of.
  auto env = clean_env(
      {{"JVR_OFFSCREEN", "1"}, {"JVR_LAB_PEERS", "127.0.0.1:" + std::to_string(seeder.port)}});
  // The general download folder differs from the rule's folder, so the destination checked later
  // shows which of the two was used.
  const std::vector<std::string> args{"--data", data.string(), "--downloads",
                                      (tmp / "dl").string()};
  auto program = start(args, env);
  ASSERT_TRUE(switch_api_on(data));
  const auto first = store_when(data, all_fetched);
  ASSERT_TRUE(first) << program->read_all(1s);
  EXPECT_FALSE(first->feeds[0].error);
  EXPECT_EQ(first->feeds[0].title, "Shows");
  EXPECT_EQ(first->feeds[0].seen, (std::vector<std::string>{"g1", "g2"}));
  EXPECT_TRUE(first->log.empty());
  EXPECT_EQ(torrent_rows(data), 0u);
  stop(program);

  served.serve("/feed.xml", feed_of(item("g3", "Show S01E03 1080p",
                                         "<enclosure url=\"" + served.server.url("/show.torrent") +
                                             "\" type=\"application/x-bittorrent\"/>") +
                                    first_items));
  age(data);
  program = start(args, env);
  ASSERT_TRUE(switch_api_on(data));
  // Waits for the log rather than for the fetch time, because the note depends on the torrent
  // being fetched and added after the feed is read.
  const auto added = store_when(data, [](const rss::Store& s) { return !s.log.empty(); });
  ASSERT_TRUE(added) << program->read_all(1s);
  // Left-to-right names are filled in without isolates.
  const std::string name = "Shows in HD";
  EXPECT_TRUE(added->log.back().second.ends_with("added by " + name)) << added->log.back().second;
  // The episode is stored without leading zeros: S01E03 becomes S1E3. This is the key by which
  // another quality counts as the same episode.
  EXPECT_EQ(added->rules[0].done, std::vector<std::string>{"S1E3"});
  EXPECT_EQ(added->feeds[0].seen[0], "g3");
  // The download list is a file of its own, saved separately from the RSS store, so it needs its
  // own wait. The row is matched by info hash and by the log line naming the rule.
  const auto row = saved_when(data, [&](const store::ListFile& list) {
    return std::ranges::any_of(list.items, [&](const auto& r) {
      return r.torrent && r.torrent->hash == seeder.hash &&
             std::ranges::any_of(r.log, [&](const auto& line) {
               return line.text.starts_with("Added by the RSS rule " + name + " from");
             });
    });
  });
  ASSERT_TRUE(row) << program->read_all(1s);
#ifdef JVR_TEST_HOOKS
  // The peer the session was told of exists in test builds only.
  const auto done = saved_when(data, [&](const store::ListFile& list) {
    return std::ranges::any_of(list.items, [](const auto& r) {
      return r.torrent && r.status == skerrydownloadmanager::model::Status::Complete;
    });
  });
  ASSERT_TRUE(done) << program->read_all(1s);
  // The search must find a row, since the wait above returned only a list holding a completed
  // torrent.
  const auto complete =
      std::ranges::find_if(done->items, [](const auto& r) { return r.torrent.has_value(); });
  EXPECT_TRUE(complete->dest.string().starts_with(folder.string())) << complete->dest;
  EXPECT_EQ(jvr_test::read_file(complete->dest), seeder.content);
#endif
  stop(program);

  // Another quality of the episode taken: seen, not looked up, nothing noted.
  served.serve("/feed.xml", feed_of(item("g4", "Show S01E03 2160p",
                                         "<enclosure url=\"" + served.server.url("/other.torrent") +
                                             "\" type=\"application/x-bittorrent\"/>") +
                                    first_items));
  age(data);
  program = start(args, env);
  ASSERT_TRUE(switch_api_on(data));
  const auto again =
      store_when(data, [](const rss::Store& s) { return s.feeds[0].seen[0] == "g4"; });
  ASSERT_TRUE(again) << program->read_all(1s);
  EXPECT_EQ(again->rules[0].done, std::vector<std::string>{"S1E3"});
  EXPECT_EQ(again->log.size(), 1u);
  EXPECT_EQ(torrent_rows(data), 1u);
  EXPECT_EQ(served.hit("/other.torrent"), 0u);
  stop(program);
  // What three runs kept.
  const auto kept = store_of(data);
  ASSERT_TRUE(kept);
  EXPECT_EQ(kept->feeds.size(), 1u);
  EXPECT_EQ(kept->rules[0].name, "Shows in HD");
  // Entries of the latest document come first, in its order, followed by remembered ones that have
  // left it. The last document held g4, g1 and g2, so g3 moves to the end but is still known.
  EXPECT_EQ(kept->feeds[0].seen, (std::vector<std::string>{"g4", "g1", "g2", "g3"}));
}

// A 500-entry feed whose wanted entry is taken, leaves it, is gone for one more unchanged
// fetch and comes back: the entry is still known, so its torrent is not fetched again. A new
// entry beside it is taken, after it in the document.
TEST(HeadlessRss, AnEntryThatLeftAndCameBackIsNotTakenAgain) {
  jvr_test::TempDir tmp;
  const std::string x_bytes =
      jvr_test::read_file(jvr_test::single_file_torrent(tmp / "x", "wanted.x.bin", "x content"));
  const std::string z_bytes =
      jvr_test::read_file(jvr_test::single_file_torrent(tmp / "z", "wanted.z.bin", "z content"));
  Served served;
  served.serve("/x.torrent", x_bytes, "application/x-bittorrent");
  served.serve("/z.torrent", z_bytes, "application/x-bittorrent");
  // One name ties the parts together: for "x" the guid is x, the title "Wanted x" and the
  // enclosure /x.torrent, which must already be served.
  const auto wanted = [&](const std::string& guid) {
    return item(guid, "Wanted " + guid,
                "<enclosure url=\"" + served.server.url("/" + guid + ".torrent") +
                    "\" type=\"application/x-bittorrent\"/>");
  };
  // The range is half open: fillers(0, 499) makes 499 items, and one wanted entry brings the
  // document back to 500.
  const auto fillers = [](int from, int to) {
    std::string items;
    for (int i = from; i < to; ++i)
      items += item("f" + std::to_string(i), "Filler " + std::to_string(i), "");
    return items;
  };

  const fs::path data = tmp / "data";
  save_settings(data, quiet_torrents());
  rss::Store initial;
  initial.feeds.push_back(rss::Feed{.id = 1, .url = served.server.url("/feed.xml")});
  rss::Rule rule = rss::Rule::make(2, "Wanted");
  rule.must = "wanted";
  rule.folder = (tmp / "shows").string();
  initial.rules.push_back(rule);
  save_store(data, initial);
  const std::vector<std::string> args{"--data", data.string(), "--downloads",
                                      (tmp / "dl").string()};
  std::map<std::string, std::string> env;
  home_beside(data, env);
  const auto added_by = [](const rss::Store& s, const std::string& title) {
    return std::ranges::count_if(
        s.log, [&](const auto& note) { return note.second.starts_with(title + ": added by "); });
  };
  // One run of the program for each document, each run one fetch.
  struct Fetch {
    const char* what;
    std::string items;
    std::string taken;  // the entry this fetch's rule takes, if any
  };
  const std::vector<Fetch> fetches = {
      {"the first fetch learns the entries", fillers(0, 500), ""},
      {"the wanted entry comes", wanted("x") + fillers(0, 499), "Wanted x"},
      {"it leaves", fillers(0, 500), ""},
      {"an unchanged fetch", fillers(0, 500), ""},
      {"it comes back beside a new one", wanted("x") + wanted("z") + fillers(0, 498), "Wanted z"},
  };
  for (const Fetch& fetch : fetches) {
    SCOPED_TRACE(fetch.what);
    served.serve("/feed.xml", feed_of(fetch.items));
    const auto before = store_of(data);
    ASSERT_TRUE(before);
    auto program = start(args, clean_env(env));
    ASSERT_TRUE(switch_api_on(data));
    // The time before the run is empty in the first round and an hour back in later ones, so a
    // different value means this run fetched. Where an entry is to be taken, its note is awaited
    // too, or stop() could come before the torrent was added.
    const auto after = store_when(data, [&](const rss::Store& s) {
      return s.feeds[0].fetched != before->feeds[0].fetched &&
             (fetch.taken.empty() || added_by(s, fetch.taken) > 0);
    });
    ASSERT_TRUE(after) << program->read_all(1s);
    EXPECT_FALSE(after->feeds[0].error) << after->feeds[0].error.value_or("");
    stop(program);
    age(data);
  }
  const auto kept = store_of(data);
  ASSERT_TRUE(kept);
  // Entry x was in the second and fifth documents, with two fetches without it between them. One
  // note and one request for its torrent show that it was remembered throughout.
  EXPECT_EQ(added_by(*kept, "Wanted x"), 1);
  EXPECT_EQ(added_by(*kept, "Wanted z"), 1);
  EXPECT_EQ(kept->log.size(), 2u);
  EXPECT_EQ(served.hit("/x.torrent"), 1u);
  EXPECT_EQ(served.hit("/z.torrent"), 1u);
  // The fillers recur in document after document, so equal sizes show that meeting an entry again
  // does not store its guid twice.
  const std::set<std::string> distinct(kept->feeds[0].seen.begin(), kept->feeds[0].seen.end());
  EXPECT_EQ(distinct.size(), kept->feeds[0].seen.size());
  EXPECT_EQ(kept->feeds[0].seen.front(), "x");
}

// Each hostile document ends in its feed's error while the program goes on answering.
TEST(HeadlessRss, HostileFeedsEndInTheirErrors) {
  Served served;
  const std::string head = "<rss><channel><title>T</title>";
  const std::string tail = "</channel></rss>";
  // Fills up with spaces to exactly `size` bytes. Head and tail take 30 and 16, so padded(100)
  // holds 54 spaces; a size below 46 would wrap the unsigned subtraction.
  const auto padded = [&](std::size_t size) {
    return head + std::string(size - head.size() - tail.size(), ' ') + tail;
  };
  std::string nodes = "<rss><channel>";
  // Starting at 2 gives kNodeCap - 1 empty elements; with rss and channel that makes kNodeCap + 1,
  // one over the cap. With a cap of 10 it would be 9 + 2 = 11.
  for (std::size_t i = 2; i <= rss::kNodeCap; ++i)
    nodes += "<i/>";
  nodes += "</channel></rss>";
  struct Case {
    std::string path;
    std::string body;
    std::optional<std::string> error;  // none: read, with any error text at all otherwise
    bool fails;
  };
  // The large and exact documents differ by one byte, so they pin the size cap from both sides.
  // The RDF case has to stay last, because its articles are checked through feeds.back().
  const std::vector<Case> cases = {
      {"/entity.xml",
       "<?xml version=\"1.0\"?><!DOCTYPE rss [<!ENTITY boom \"x\">]><rss><channel>"
       "<item><title>&boom;</title></item></channel></rss>",
       std::nullopt, true},
      {"/large.xml", padded(rss::kFeedCap + 1), "larger than a feed can be", true},
      {"/exact.xml", padded(rss::kFeedCap), std::nullopt, false},
      {"/page.xml", "<html><body>hello</body></html>", "not an RSS or Atom feed (<html>)", true},
      {"/nodes.xml", nodes, std::nullopt, true},
      {"/rdf.xml",
       "<rdf:RDF xmlns:rdf=\"x\"><item><title>beside</title></item><channel><title>R</title>"
       "<item><title>inside</title></item></channel></rdf:RDF>",
       std::nullopt, false},
  };
  rss::Store initial;
  // Case i becomes feed i, with id i + 1, and the results are later matched to the cases by that
  // position.
  for (std::size_t i = 0; i < cases.size(); ++i) {
    served.serve(cases[i].path, cases[i].body);
    initial.feeds.push_back(rss::Feed{.id = i + 1, .url = served.server.url(cases[i].path)});
  }
  jvr_test::TempDir tmp;
  const fs::path data = tmp / "data";
  save_settings(data, quiet_torrents());
  save_store(data, initial);
  auto program = start({"--data", data.string()}, clean_env());
  ASSERT_TRUE(switch_api_on(data));
  const auto read = store_when(data, all_fetched);
  ASSERT_TRUE(read) << program->read_all(1s);
  for (std::size_t i = 0; i < cases.size(); ++i) {
    SCOPED_TRACE(cases[i].path);
    const auto& error = read->feeds[i].error;
    EXPECT_EQ(error.has_value(), cases[i].fails) << error.value_or("");
    if (cases[i].error) {
      EXPECT_EQ(error, cases[i].error);
    }
  }
  // Items inside the channel are listed before those beside it, though the document has them the
  // other way round.
  ASSERT_EQ(read->feeds.back().articles.size(), 2u);
  EXPECT_EQ(read->feeds.back().articles[0].title, "inside");
  EXPECT_EQ(read->feeds.back().articles[1].title, "beside");
  EXPECT_TRUE(list_now(data).has_value());
  stop(program);
}

// A store file the program cannot take is set aside, and one it writes survives a kill in the
// middle of a burst of saves.
TEST(HeadlessRss, TheStoreFileIsNeverLost) {
  jvr_test::TempDir tmp;
  const fs::path data = tmp / "data";
  save_settings(data, quiet_torrents());
  put(data / "rss.json", "{\n");
  auto program = start({"--data", data.string()}, clean_env());
  ASSERT_TRUE(switch_api_on(data));
  // Read without waiting: the bad file has to be set aside by the time the program first answers a
  // request.
  EXPECT_EQ(jvr_test::read_file(data / "rss.json.bad"), "{\n");
  EXPECT_FALSE(fs::exists(data / "rss.json"));
  stop(program);

  Served served;
  rss::Store many;
  // Many feeds due at once make many fetches finish close together, which gives the burst of saves
  // the kill is to land in.
  for (std::uint64_t i = 1; i <= 60; ++i) {
    const std::string path = "/f" + std::to_string(i) + ".xml";
    served.serve(path, feed_of(item("g" + std::to_string(i), "Entry", "")));
    many.feeds.push_back(rss::Feed{.id = i, .url = served.server.url(path)});
  }
  save_store(data, many);
  for (int round = 0; round < 3; ++round) {
    SCOPED_TRACE(round);
    age(data);
    // Taken after age(), which rewrites the file itself; otherwise that change could pass for a
    // save by the program.
    const std::string before = jvr_test::read_file(data / "rss.json");
    program = start({"--data", data.string()}, clean_env());
    // Killed as soon as a save of this run shows, with more fetches coming in.
    ASSERT_TRUE(
        jvr_test::eventually([&] { return jvr_test::read_file(data / "rss.json") != before; }));
    // SIGKILL cannot be caught, so the program gets no chance to finish a save. Waiting for its
    // end before reading means that it can no longer change the file under the check or under the
    // next round's age().
    program->kill(SIGKILL);
    (void)program->wait(kGenerous);
    const auto after = store_of(data);
    ASSERT_TRUE(after) << jvr_test::read_file(data / "rss.json");
    // Decoding alone would not show that feeds were dropped, so the count is checked as well.
    EXPECT_EQ(after->feeds.size(), 60u);
  }
}

}  // namespace

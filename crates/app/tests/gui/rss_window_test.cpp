// The RSS window in the real program under Xvfb: a feed of a local server added and read, the
// address and interval checks, an article's torrent offered in the add-torrent window, and a
// download rule made, checked and kept.
#include <gtest/gtest.h>

#include <atomic>

#include "jvr_ipc/client.hpp"
#include "jvr_test/child.hpp"
#include "jvr_test/http_server.hpp"
#include "program_fixture.hpp"

namespace {

namespace fs = std::filesystem;
using jvr_test::GuiSession;
using program_test::Geometry;
using program_test::Json;
using program_test::ProgramTest;

const std::string kRss = "RSS feeds";
// Written with a plain "&", while the feed below carries "&amp;" as XML requires. Finding this
// text in the add-torrent window shows that the link was decoded on the way.
const std::string kMagnet = "magnet:?xt=urn:btih:0123456789abcdef0123456789abcdef01234567&dn=ep1";

// Buttons and rows are worked by their labels through `act`, and text goes in with real clicks and
// keys. Both kinds of helper try again a few times and wait for a dump that shows the result.
class RssWindow : public ProgramTest {
 protected:
  // The command goes through the `ipc.json` in the data folder, so the program must already be
  // running. A failed ASSERT leaves only this helper; the test itself goes on to its next wait and
  // fails there.
  void show(const std::string& name) {
    jvr_ipc::Command show;
    show.show = name;
    ASSERT_TRUE(jvr_ipc::send_at(data() / "ipc.json", show).has_value());
  }
  std::string seen() { return program_test::read_or_empty(session_->dump_path()); }
  // Typed text is a node's value and fixed text its label, so either may match, but only as a
  // whole.
  static bool shows(const Json& w, const std::string& text) {
    return GuiSession::node(w, [&](const Json& n) {
             return n["label"] == text || n["value"] == text;
           }) != nullptr;
  }
  // For texts whose tail varies, such as an error message that ends in the reason.
  static bool starts(const Json& w, const std::string& text) {
    return GuiSession::node(w, [&](const Json& n) {
             return n["label"].is_string() && n["label"].get<std::string>().starts_with(text);
           }) != nullptr;
  }
  // `done` is looked for in the window that was clicked, after each click. A click whose result
  // shows in another window therefore goes through `act` directly.
  bool click(const std::string& label, const std::function<bool(const Json&)>& done,
             const std::string& title = kRss) {
    for (int attempt = 0; attempt < 3; ++attempt) {
      session_->act({{"window", title}, {"label", label}, {"action", "click"}});
      if (dump_of(title, done)) return true;
    }
    return false;
  }
  // Types over the box of that name until it holds `shown`.
  bool type_into(const std::string& box, const std::string& text, const std::string& shown) {
    // `shown` is separate from `text` because a box may refuse some characters. Ctrl+A comes
    // before each try, so a new attempt replaces what the last one left instead of adding to it.
    for (int attempt = 0; attempt < 4; ++attempt) {
      const std::string id = focused_window(kRss);
      if (id.empty()) continue;
      if (!click_node(kRss, id, [&](const Json& n) {
            return n["role"] == "text input" && n["label"] == box;
          }))
        continue;
      key("ctrl+a");
      session_->tool("xdotool", {"type", "--delay", "30", text});
      if (dump_of(kRss, [&](const Json& w) {
            return GuiSession::node(w, [&](const Json& n) {
                     return n["role"] == "text input" && n["label"] == box && n["value"] == shown;
                   }) != nullptr;
          }))
        return true;
    }
    return false;
  }
  Json saved_rss() const {
    return Json::parse(program_test::read_or_empty(data() / "rss.json"), nullptr, false);
  }
  // A feed document of three articles: a magnet link, a .torrent address and a page.
  static std::string feed(const std::string& torrent_url) {
    // The three articles have different guids, and the last has a page link but no enclosure.
    // `torrent_url` goes into the XML as it is, so it must hold no "&", "<" or quote.
    return "<?xml version=\"1.0\"?><rss version=\"2.0\"><channel><title>Harbour shows</title>"
           "<item><title>Harbour show S01E01</title><guid>1</guid><enclosure url=\"" +
           std::string("magnet:?xt=urn:btih:0123456789abcdef0123456789abcdef01234567&amp;dn=ep1") +
           "\" type=\"application/x-bittorrent\"/></item>"
           "<item><title>Harbour show S01E02</title><guid>2</guid><enclosure url=\"" +
           torrent_url +
           "\" type=\"application/x-bittorrent\"/></item>"
           "<item><title>News</title><guid>3</guid><link>https://x.example/n</link></item>"
           "</channel></rss>";
  }
};

// Goes from a real torrent file on a local server to the add-torrent window. The server must be
// set up before the feed is added, as adding it reads it at once.
TEST_F(RssWindow, AFeedIsAddedReadAndItsTorrentsOffered) {
  jvr_test::TempDir seed;
  std::ofstream(seed / "one.bin", std::ios::binary) << std::string(40000, 'x');
  // "-l 15" sets pieces of 2^15 = 32768 bytes, so the 40000 bytes make two pieces, the second of
  // 7232. The stream above is a temporary, closed at the end of its statement, so the file is
  // complete by now.
  jvr_test::Child make("/usr/bin/mktorrent", {"-l", "15", "-o", (seed / "one.torrent").string(),
                                              (seed / "one.bin").string()});
  // The output is read to its end before the wait, so that mktorrent can't block on a full pipe.
  make.read_all();
  ASSERT_EQ(make.wait(), 0);
  jvr_test::HttpServer server;
  // Atomic because the server counts up while the test's own thread reads.
  std::atomic<int> gets = 0;
  const std::string doc = feed(server.url("/one.torrent"));
  server.on("/feed.xml", [&](const jvr_test::HttpRequest&) {
    ++gets;
    jvr_test::HttpResponse answer = jvr_test::HttpResponse::text(200, doc);
    answer.headers.set("Content-Type", "application/rss+xml");
    return answer;
  });
  jvr_test::FileResource torrent;
  torrent.body = program_test::read_or_empty(seed / "one.torrent");
  torrent.content_type = "application/x-bittorrent";
  server.on_file("/one.torrent", torrent);

  start({{"show_progress", false}});
  show("rss");
  ASSERT_TRUE(dump_of(kRss, [](const Json& w) {
    return shows(w, "Type a feed's address above and click Add feed.");
  })) << seen();
  const std::string id = focused_window(kRss);
  ASSERT_FALSE(id.empty());
  const Geometry g = geometry(id);
  EXPECT_EQ(g.width, 760);
  EXPECT_EQ(g.height, 500);

  // A feed has to be http or https, so this ftp address is refused although a download could use
  // one. The refusal leaves the window ready for the next address.
  ASSERT_TRUE(type_into("Feed address", "ftp://x", "ftp://x")) << seen();
  EXPECT_TRUE(click("Add feed", [](const Json& w) {
    return shows(w, "A feed's address starts with http:// or https://");
  })) << seen();
  ASSERT_TRUE(type_into("Feed address", server.url("/feed.xml"), server.url("/feed.xml")));
  // Both texts come from the document: its channel title and its number of items, the one with
  // only a page included.
  ASSERT_TRUE(click("Add feed", [](const Json& w) {
    return shows(w, "Harbour shows") && shows(w, "3 articles");
  })) << seen();
  // Adding the feed reads it once; a second request would mean that it was fetched again without
  // need.
  EXPECT_EQ(gets.load(), 1);

  // The box drops what isn't a digit, so "12a3" leaves "123".
  ASSERT_TRUE(type_into("Check feeds every", "12a3", "123")) << seen();
  // The box lets "4" stand, but it isn't taken as the interval: the file saved at the end still
  // has 123 minutes.
  ASSERT_TRUE(type_into("Check feeds every", "4", "4")) << seen();

  // A magnet link opens the add-torrent window with it; a .torrent address is fetched there.
  ASSERT_TRUE(click("Harbour show S01E01", [](const Json& w) {
    return shows(w, "Harbour show S01E01");
  })) << seen();
  session_->act({{"window", kRss}, {"label", "Download..."}, {"action", "click"}});
  ASSERT_TRUE(dump_of("Add torrent", [](const Json& w) { return shows(w, kMagnet); })) << seen();
  session_->act({{"window", "Add torrent"}, {"label", "Cancel"}, {"action", "click"}});
  // The first window must be gone before the second torrent is offered, or the next wait could
  // find the old one.
  ASSERT_TRUE(window_gone("Add torrent")) << seen();
  ASSERT_TRUE(click("Harbour show S01E02", [](const Json& w) {
    return shows(w, "Harbour show S01E02");
  })) << seen();
  session_->act({{"window", kRss}, {"label", "Download..."}, {"action", "click"}});
  // The feed doesn't mention "one.bin", so the name can only have come from the fetched torrent
  // file.
  EXPECT_TRUE(dump_of("Add torrent", [](const Json& w) { return starts(w, "one.bin"); })) << seen();
  session_->act({{"window", "Add torrent"}, {"label", "Cancel"}, {"action", "click"}});
  ASSERT_TRUE(window_gone("Add torrent")) << seen();

  ASSERT_TRUE(focused_window(kRss).size());
  key("Escape");
  ASSERT_TRUE(window_gone(kRss)) << seen();
  // Polled, as the file may be written a little after the window has gone.
  EXPECT_TRUE(jvr_test::until([&] { return saved_rss().value("minutes", 0) == 123; }))
      << saved_rss().dump();
  close();
}

// The feed is put into the saved file instead of being fetched, so the articles and the number of
// matches are known beforehand.
TEST_F(RssWindow, ARuleIsMadeCheckedKeptAndSwitchedOffWithItsFeeds) {
  // The folder is made first because an output stream creates a file but not its folder, and the
  // file has to be there before the program starts.
  fs::create_directories(data());
  // The short id also takes the place of the hash in the link. That is enough here, as the rules
  // are matched against titles and no torrent is opened.
  const auto item = [](const std::string& id, const std::string& title) {
    return Json{{"id", id},   {"title", title}, {"torrent", "magnet:?xt=urn:btih:" + id},
                {"page", ""}, {"date", ""},     {"size", nullptr}};
  };
  // All three articles are already in `seen`, so a rule can count them without adding them as new
  // ones. `next_id` is 2 because the feed has taken 1.
  std::ofstream(data() / "rss.json") << Json{
      {"feeds", Json::array({Json{
                    {"id", 1},
                    {"url", "http://127.0.0.1:9/feed.xml"},
                    {"title", "Harbour shows"},
                    {"articles", Json::array({item("a", "The show S01E01"),
                                              item("b", "The show S01E02"), item("c", "News")})},
                    {"seen", Json::array({"a", "b", "c"})},
                    {"fetched", 1798000000},
                    {"error", nullptr}}})},
      {"rules", Json::array()},
      {"minutes", 30},
      {"next_id", 2},
      {"log", Json::array()}}.dump();
  start({{"show_progress", false}});
  show("rss:rules");
  ASSERT_TRUE(dump_of(kRss, [](const Json& w) {
    return shows(w, "A rule adds the new articles whose titles it matches, as they come.");
  })) << seen();
  ASSERT_TRUE(click("New rule", [](const Json& w) { return shows(w, "Use this rule"); })) << seen();
  // A new rule has no conditions yet, so all three articles match.
  EXPECT_TRUE(dump_of(kRss, [](const Json& w) {
    return shows(w, "Matches 3 articles now (it adds new ones only):");
  })) << seen();
  ASSERT_TRUE(click("Regular expressions", [](const Json& w) {
    return GuiSession::node(w, [](const Json& n) {
             return n["label"] == "Regular expressions" && n["selected"] == true;
           }) != nullptr;
  })) << seen();
  // A lone "(" opens a group that never ends. The count must drop to 0 and not stay at the last
  // good number.
  ASSERT_TRUE(type_into("Must contain", "(", "(")) << seen();
  EXPECT_TRUE(dump_of(kRss, [](const Json& w) {
    return starts(w, "Not a regular expression: ") &&
           shows(w, "Matches 0 articles now (it adds new ones only):");
  })) << seen();
  ASSERT_TRUE(type_into("Must contain", "show", "show")) << seen();
  // "show" is in "The show S01E01" and "The show S01E02" but not in "News", hence 2.
  EXPECT_TRUE(dump_of(kRss, [](const Json& w) {
    return shows(w, "Matches 2 articles now (it adds new ones only):");
  })) << seen();
  // Watching the feed, then losing it, switches the rule off.
  ASSERT_TRUE(click("Harbour shows", [](const Json& w) {
    // The role is compared too, so that only the rule's check box counts and not another node with
    // the feed's title.
    return GuiSession::node(w, [](const Json& n) {
             return n["role"] == "check box" && n["label"] == "Harbour shows" &&
                    n["selected"] == true;
           }) != nullptr;
  })) << seen();
  ASSERT_TRUE(click("Use this rule", [](const Json& w) {
    return GuiSession::node(w, [](const Json& n) {
             return n["label"] == "Use this rule" && n["selected"] == false;
           }) != nullptr;
  })) << seen();
  ASSERT_TRUE(click("Feeds", [](const Json& w) { return shows(w, "Refresh"); })) << seen();
  // The hint for an empty list is the sign that the feed has gone; the rules page is opened only
  // after that.
  ASSERT_TRUE(click("Remove", [](const Json& w) {
    return shows(w, "Type a feed's address above and click Add feed.");
  })) << seen();
  ASSERT_TRUE(click("Download rules", [](const Json& w) {
    return shows(w, "Off: the feeds it watched were removed.");
  })) << seen();
  key("Escape");
  ASSERT_TRUE(window_gone(kRss)) << seen();
  EXPECT_TRUE(jvr_test::until([&] {
    const Json rules = saved_rss().value("rules", Json::array());
    // The size is compared first, so `rules[0]` is never read from an empty array. `feeds_gone` is
    // read with a default, so a rule without it counts as false.
    return rules.size() == 1 && rules[0]["name"] == "New rule" && rules[0]["must"] == "show" &&
           rules[0]["regex"] == true && rules[0]["enabled"] == false &&
           rules[0].value("feeds_gone", false);
  })) << saved_rss().dump();
  close();
}

}  // namespace

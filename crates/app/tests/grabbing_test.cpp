// The link grabber in the controller: the browser's links and their parts, checks and page
// reads against servers of the test, the guard for the user's own network, and the picked
// packages added as downloads.
#include <gtest/gtest.h>

#include <condition_variable>
#include <functional>

#include "app_fixture.hpp"
#include "jvr_test/http_server.hpp"
#include "skerrydownloadmanager/grabber/grabber.hpp"

namespace skerrydownloadmanager::app {
namespace {

using grabber::LinkState;
using namespace std::chrono_literals;

// Without a second argument the command carries no referer, which the tests use for links that
// have no page behind them.
Command links_command(std::vector<std::string> links, std::optional<std::string> referer = {}) {
  Command c;
  c.links = std::move(links);
  c.referer = std::move(referer);
  return c;
}

std::vector<std::string> addresses(const App& a) {
  std::vector<std::string> out;
  // With no grabber open the list is empty, so a comparison fails with readable output instead of
  // looking into an empty optional.
  if (!a.windows.grabber) return out;
  for (const auto& link : a.windows.grabber->links)
    out.push_back(link.url.str());
  return out;
}

// Runs the grabber's frame step, and the poll, until the condition holds or time runs out.
bool stepped_until(App& a, const std::function<bool()>& done) {
  // The steady clock keeps the limit unaffected by changes of the system time. The condition is
  // tested after each step, and the pause of 10 ms leaves time for the answers to come in.
  const auto deadline = std::chrono::steady_clock::now() + 120s;
  while (std::chrono::steady_clock::now() < deadline) {
    a.grabber_step();
    a.poll();
    if (done()) return true;
    std::this_thread::sleep_for(10ms);
  }
  return false;
}

// Matching the end of the address spares the callers the server's host and port. The grabber must
// be open, and the pointer is into its list of links, so it must not be kept across a step or a
// command that may change that list.
const grabber::Link* link_of(const App& a, std::string_view path_end) {
  for (const auto& link : a.windows.grabber->links)
    if (link.url.str().ends_with(path_end)) return &link;
  return nullptr;
}

jvr_test::HttpResponse typed(int status, std::string type, std::string body) {
  jvr_test::HttpResponse r;
  r.status = status;
  r.headers.set("Content-Type", std::move(type));
  r.body = std::move(body);
  return r;
}

class GrabbingTest : public AppTest {
 protected:
  // With runtime false the App gets a null runtime, for tests that look only at how commands are
  // handled and need no answer from a server.
  std::unique_ptr<App> fresh(bool runtime = true) {
    auto a = make({}, runtime ? std::make_shared<jvr_engine::rt::Runtime>(2) : nullptr);
    a->list.download_dir = DownloadDir{downloads_.path(), true};
    a->list.settings.show_progress = false;
    return a;
  }
  // A member of the fixture outlives the Apps, which are locals of the test bodies, so the
  // folder's object is still there while an App is being destroyed.
  jvr_test::TempDir downloads_;
};

TEST_F(GrabbingTest, TheBrowsersLinksInPartsReachTheGrabberOnceAllAreIn) {
  auto a = fresh(false);
  Command b = links_command({"http://127.0.0.1:9/b.bin"}, "https://h.example/page");
  // The second of two parts comes first. Nothing may open until the part with index 0 is in as
  // well, and then a.bin stands before b.bin although it arrived later.
  b.links_part = jvr_ipc::LinksPart{"p-1", 1, 2};
  a->handle_command(b);
  EXPECT_FALSE(a->windows.grabber.has_value());
  Command first = links_command({"http://127.0.0.1:9/a.bin"}, "https://h.example/page");
  first.links_part = jvr_ipc::LinksPart{"p-1", 0, 2};
  a->handle_command(first);
  EXPECT_EQ(addresses(*a),
            (std::vector<std::string>{"http://127.0.0.1:9/a.bin", "http://127.0.0.1:9/b.bin"}));
  EXPECT_EQ(a->windows.grabber->source, "Links from the browser");
  EXPECT_TRUE(a->windows.pending_windows.main);

  for (const jvr_ipc::LinksPart& bad :
       {jvr_ipc::LinksPart{"p_1", 0, 1}, jvr_ipc::LinksPart{"p-2", 0, 0},
        jvr_ipc::LinksPart{"p-3", 2, 2}}) {
    // Each part is refused for a reason of its own: an underscore in the batch name, a count of 0,
    // and index 2 of 2, where only 0 and 1 exist. A new App for each keeps the cases apart.
    auto other = fresh(false);
    Command c = links_command({"http://127.0.0.1:9/c.bin"});
    c.links_part = bad;
    other->handle_command(c);
    EXPECT_FALSE(other->windows.grabber.has_value()) << bad.batch;
  }

  // The page's cookies go only with links of its own host, never from https to http.
  auto cookies = fresh(false);
  // H.example and the page's h.example differ only in letter case and count as one host. The
  // second link has that host but steps down to http, and the third is on another host, so neither
  // gets the cookie.
  Command jar = links_command(
      {"https://H.example/1.bin", "http://h.example/2.bin", "https://other.example/3.bin"},
      "https://h.example/page");
  jar.cookies = "c=1";
  cookies->handle_command(jar);
  const auto& links = cookies->windows.grabber->links;
  ASSERT_EQ(links.size(), 3u);
  EXPECT_EQ(links[0].row.cookie, "c=1");
  EXPECT_EQ(links[1].row.cookie, std::nullopt);
  EXPECT_EQ(links[2].row.cookie, std::nullopt);
  EXPECT_EQ(links[0].row.referer, "https://h.example/page");
}

TEST_F(GrabbingTest, ChecksTellWhatTheServersAnsweredWithinTheirBounds) {
  jvr_test::HttpServer one;
  // The two servers have to count as two hosts: one host alone could not show a bound of 4 for
  // each host apart from the 8 in all.
  jvr_test::HttpServer two(jvr_test::HttpServer::Options{.second_loopback = true});
  // Held requests, counted as they come, until the gate opens.
  std::mutex lock;
  // One condition variable serves both ways: a handler tells the test that a request has come, and
  // the test tells the handlers that the gate is open.
  std::condition_variable changed;
  bool open = false;
  std::map<std::string, int> in_flight;
  int most_per_host = 0;
  int most_in_all = 0;
  // Makes the handler for one server. The name is captured by value because the inner lambda lives
  // on after this call; the counters are shared by reference and touched only under the lock.
  const auto held = [&](std::string host) {
    return [&, host](const jvr_test::HttpRequest& request) {
      std::unique_lock guard(lock);
      ++in_flight[host];
      int all = 0;
      for (const auto& [h, n] : in_flight)
        all += n;
      most_per_host = std::max(most_per_host, in_flight[host]);
      most_in_all = std::max(most_in_all, all);
      changed.notify_all();
      // The wait gives up the lock while it sleeps, so further requests can come in and be
      // counted. The 60 s let a handler end even if the test stops before it opens the gate.
      changed.wait_for(guard, 60s, [&] { return open; });
      --in_flight[host];
      jvr_test::FileResource file;
      file.body = "12345";
      return jvr_test::file_response(file, request);
    };
  };
  one.on_prefix("/held/", held("one"));
  two.on_prefix("/held/", held("two"));
  one.on("/ok.bin", [](const jvr_test::HttpRequest& request) {
    jvr_test::FileResource file;
    file.body = "1234567";
    return jvr_test::file_response(file, request);
  });
  for (const int status : {404, 410, 403, 503, 429})
    one.on("/s" + std::to_string(status), jvr_test::HttpResponse::text(status, "no"));

  auto a = fresh();
  std::vector<std::string> sent;
  // Ten links for each server, taken in turn, are more than the bounds let through: with 8
  // requests held, 12 links are still waiting.
  for (int i = 0; i < 10; ++i) {
    sent.push_back(one.url("/held/" + std::to_string(i) + ".bin"));
    sent.push_back(two.url("/held/" + std::to_string(i) + ".bin"));
  }
  a->handle_command(links_command(sent));
  // No other step runs before the wait below, so after this one 4 requests must already be on
  // their way to each server.
  a->grabber_step();
  {
    std::unique_lock guard(lock);
    ASSERT_TRUE(changed.wait_for(guard, 60s,
                                 [&] { return in_flight["one"] == 4 && in_flight["two"] == 4; }));
  }
  // With the bounds reached, another step must start nothing. Any request too many would show in
  // the two peaks checked further down.
  a->grabber_step();
  {
    std::lock_guard guard(lock);
    // The flag changes under the lock, so no handler can find it false and fall asleep just after
    // the notification went out.
    open = true;
    changed.notify_all();
  }
  ASSERT_TRUE(stepped_until(*a, [&] {
    return std::ranges::all_of(a->windows.grabber->links, [](const grabber::Link& link) {
      return link.state.is<LinkState::Online>();
    });
  }));
  // The wait above proved that 4 and 8 are reached; these show that they were not passed either,
  // while finished checks made room for the rest.
  EXPECT_EQ(most_per_host, 4);
  EXPECT_EQ(most_in_all, 8);
  EXPECT_EQ(a->windows.grabber->links[0].size, 5u);

  a->handle_command(links_command({one.url("/ok.bin"), one.url("/s404"), one.url("/s410"),
                                   one.url("/s403"), one.url("/s503"), one.url("/s429")}));
  // The new links may not have begun their checks when checking() is first asked, so the wait also
  // demands that no link is left in NotLookedUp.
  ASSERT_TRUE(stepped_until(*a, [&] {
    return !a->windows.grabber->checking() &&
           std::ranges::none_of(a->windows.grabber->links, [](const grabber::Link& link) {
             return link.state.is<LinkState::NotLookedUp>();
           });
  }));
  // The references from here on point into the grabber's list and hold because no step or command
  // follows in this test.
  const grabber::Link& ok = *link_of(*a, "/ok.bin");
  EXPECT_TRUE(ok.state.is<LinkState::Online>());
  EXPECT_EQ(ok.size, 7u);
  EXPECT_TRUE(ok.picked);
  for (const char* gone : {"/s404", "/s410"}) {
    const grabber::Link& link = *link_of(*a, gone);
    ASSERT_TRUE(link.state.is<LinkState::Offline>()) << gone;
    // Adding 2 skips the "/s", so "/s404" gives 404.
    EXPECT_EQ(std::get<LinkState::Offline>(link.state.value).status, std::stoi(gone + 2));
    EXPECT_FALSE(link.picked);
  }
  // A 403 leaves the link picked, where 404 and 410 took the tick away. 503 and 429 both count as
  // busy.
  EXPECT_TRUE(link_of(*a, "/s403")->state.is<LinkState::NeedsLogin>());
  EXPECT_TRUE(link_of(*a, "/s403")->picked);
  EXPECT_TRUE(link_of(*a, "/s503")->state.is<LinkState::Busy>());
  EXPECT_TRUE(link_of(*a, "/s429")->state.is<LinkState::Busy>());
}

TEST_F(GrabbingTest, ALinkIntoTheUsersNetworkFromAnOutsidePageIsNeverLookedUp) {
  jvr_test::HttpServer server;
  server.on("/x", jvr_test::HttpResponse::text(200, "x"));
  auto a = fresh();
  a->handle_command(links_command({server.url("/x")}, "http://outside.test/"));
  // Two steps give a lookup every chance to begin, if one were going to.
  a->grabber_step();
  a->grabber_step();
  // This refers into the open grabber, which grabber_done closes a few lines on, so it must not be
  // used after that.
  const grabber::Link& guarded = a->windows.grabber->links.front();
  EXPECT_TRUE(guarded.state.is<LinkState::NotLookedUp>());
  EXPECT_TRUE(guarded.picked);
  EXPECT_FALSE(guarded.check);
  // The same link without a page is looked up; the first never sent a request.
  a->grabber_done(std::nullopt);
  a->handle_command(links_command({server.url("/x")}));
  ASSERT_TRUE(stepped_until(
      *a, [&] { return a->windows.grabber->links.front().state.is<LinkState::Online>(); }));
  EXPECT_EQ(server.request_count(), 1u);
}

TEST_F(GrabbingTest, APageWithoutAReferrerIsReadForItsLinks) {
  jvr_test::HttpServer server;
  const std::string hash = "0123456789abcdef0123456789abcdef01234567";
  // The page has one piece for each rule: the link in the comment is left out, a.zip with two
  // fragments comes once and without either, the mailto link is dropped, "&amp;" in the magnet
  // link turns into "&", and the base folder goes in front of the relative addresses.
  server.on("/page.html", typed(200, "text/html",
                                "<html><head><base href=\"files/\"></head><body>"
                                "<!-- <a href=\"hidden.zip\"> -->"
                                "<video src=\"v.mp4\"></video>"
                                "<a href=\"a.zip#one\">a</a><a href=\"a.zip#two\">again</a>"
                                "<a href=\"mailto:x@example.com\">mail</a>"
                                "<a href=\"magnet:?xt=urn:btih:" +
                                    hash + "&amp;dn=m\">m</a></body></html>"));
  // The two links stand on either side of 9 MiB of blanks. Only the first is expected, which shows
  // that a page is read up to a bound and not to its end.
  std::string big = "<html><a href=\"first.bin\">f</a>";
  big += std::string(9 * 1024 * 1024, ' ');
  big += "<a href=\"last.bin\">l</a></html>";
  server.on("/big.html", typed(200, "text/html", big));
  auto a = fresh();
  a->handle_command(links_command({server.url("/page.html"), server.url("/big.html")}));
  // A link holds its package as an index into packages, so the name is turned into an index first.
  // An unknown name gives an empty list, which the wait below takes as "not read yet".
  const auto package_of = [&](const std::string& name) -> std::vector<std::string> {
    std::vector<std::string> out;
    const auto& g = *a->windows.grabber;
    for (std::size_t i = 0; i < g.packages.size(); ++i) {
      if (g.packages[i].name != name) continue;
      for (const auto& link : g.links)
        if (link.package == i) out.push_back(link.url.str());
    }
    return out;
  };
  const std::string root = server.url("/");
  ASSERT_TRUE(stepped_until(*a, [&] {
    return !package_of("127.0.0.1/page.html").empty() && !package_of("127.0.0.1/big.html").empty();
  }));
  EXPECT_EQ(package_of("127.0.0.1/page.html"),
            (std::vector<std::string>{root + "files/v.mp4", root + "files/a.zip",
                                      "magnet:?xt=urn:btih:" + hash + "&dn=m"}));
  EXPECT_EQ(package_of("127.0.0.1/big.html"), std::vector<std::string>{root + "first.bin"});
  // The pages themselves lose their tick once read, as the links found in them are what is wanted.
  EXPECT_FALSE(link_of(*a, "/page.html")->picked);
  EXPECT_FALSE(link_of(*a, "/big.html")->picked);
  EXPECT_EQ(link_of(*a, "files/a.zip")->row.referer, server.url("/page.html"));
}

TEST_F(GrabbingTest, PickedPackagesBecomeDownloadsWithTheirTagAndAreExtractedOnce) {
  jvr_test::TempDir src;
  jvr_test::write_file(src / "h.txt", std::string(3000, 'h'));
  // With -mx0 the 3000 bytes are stored as they are, so with the archive's own headers they fill
  // two volumes of 1100 bytes and part of a third. The next two checks hold the count at exactly
  // three.
  ASSERT_EQ(std::system(("cd '" + src.path().string() +
                         "' && 7zz a -bd -mx0 -v1100b holiday.7z h.txt >/dev/null")
                            .c_str()),
            0);
  ASSERT_TRUE(fs::exists(src / "holiday.7z.003"));
  ASSERT_FALSE(fs::exists(src / "holiday.7z.004"));
  jvr_test::HttpServer server;
  std::vector<std::string> sent;
  for (const char* name : {"holiday.7z.001", "holiday.7z.002", "holiday.7z.003"}) {
    jvr_test::FileResource file;
    file.body = jvr_test::read_file(src / name);
    server.on_file(std::string("/") + name, file);
  }
  auto a = fresh();
  a->list.settings.grabber_check = false;
  // The parts come from two different pages and still have to meet in one package, whose name is
  // taken from the file names.
  for (const auto& [name, page] : {std::pair{"holiday.7z.001", "https://one.example/"},
                                   std::pair{"holiday.7z.002", "https://two.example/"},
                                   std::pair{"holiday.7z.003", "https://one.example/"}}) {
    a->handle_command(links_command({server.url(std::string("/") + name)}, page));
  }
  ASSERT_EQ(a->windows.grabber->packages.size(), 1u);
  EXPECT_EQ(a->windows.grabber->packages[0].name, "holiday");
  EXPECT_TRUE(a->windows.grabber->packages[0].extract);
  // The archive was made without a password. This one is set to see it reach each row and to see,
  // further down, that it stays out of the list file.
  a->windows.grabber->packages[0].password = "secret";
  // The argument picks the way out: true downloads now, false only queues, and an empty optional
  // cancels.
  a->grabber_done(true);
  EXPECT_FALSE(a->windows.grabber.has_value());
  ASSERT_EQ(a->list.items.size(), 3u);
  const std::uint64_t first = a->list.items[0].id;
  for (const model::Item& row : a->list.items) {
    ASSERT_TRUE(row.package.has_value());
    EXPECT_EQ(row.package->name, "holiday");
    EXPECT_EQ(row.package->id, a->list.items[0].package->id);
    EXPECT_TRUE(row.package->extract);
    EXPECT_EQ(row.package->password, "secret");
    EXPECT_EQ(row.log.front().text, "Added by Link grabber");
  }
  EXPECT_EQ(a->list.queues[0].items.size(), 3u);
  // Counts the first row's log lines with this start. The row is looked up by its id on each call,
  // so no pointer is kept across the steps, and a missing row counts as 0.
  const auto noted = [&](std::string_view start) {
    const model::Item* row = a->item(first);
    return row ? std::ranges::count_if(
                     row->log, [&](const auto& line) { return line.text.starts_with(start); })
               : 0;
  };
  // Either outcome ends the wait, so a failed extraction shows at once with its log. The work must
  // be idle too, or a second extraction still running would escape the count of 1 below.
  ASSERT_TRUE(stepped_until(*a, [&] {
    return noted("Extracted ") + noted("Couldn't extract") > 0 && !a->work.extracts.busy();
  }));
  EXPECT_EQ(noted("Extracted 1 file to "), 1);
  EXPECT_EQ(noted("Couldn't extract"), 0) << [&] {
    std::string lines;
    for (const auto& line : a->item(first)->log)
      lines += std::string(line.text) + "\n";
    return lines;
  }();
  const fs::path folder = a->list.items[0].dest.parent_path();
  EXPECT_EQ(jvr_test::read_file(folder / "h.txt"), std::string(3000, 'h'));
  // The list file holds the package, never its password.
  ASSERT_TRUE(a->save_list_now().has_value());
  // The file is read next, so a write still waiting in the saver has to be finished first.
  a->links.list_saver.flush();
  const std::string saved_text = jvr_test::read_file(data_folder() / "downloads.json");
  EXPECT_NE(saved_text.find("\"holiday\""), std::string::npos);
  EXPECT_EQ(saved_text.find("secret"), std::string::npos);
  EXPECT_EQ(saved().items.size(), 3u);

  // The same links again land unticked among those already in the list.
  a->handle_command(links_command({server.url("/holiday.7z.001")}));
  ASSERT_EQ(a->windows.grabber->links.size(), 1u);
  EXPECT_FALSE(a->windows.grabber->links[0].picked);
  EXPECT_EQ(a->windows.grabber->packages[0].name, "Already in the list");
}

TEST_F(GrabbingTest, AddToQueueQueuesWithoutStartingAndMagnetLinksGoToTheTorrentWindow) {
  auto a = fresh(false);
  a->list.settings.grabber_check = false;
  const std::string magnet = "magnet:?xt=urn:btih:0123456789abcdef0123456789abcdef01234567";
  // One command brings both kinds: the http link becomes the only row, and the magnet link becomes
  // a waiting torrent window and no row.
  a->handle_command(links_command({"http://127.0.0.1:9/q.bin", magnet}));
  a->grabber_done(false);
  ASSERT_EQ(a->list.items.size(), 1u);
  EXPECT_EQ(a->list.items[0].file_name, "q.bin");
  EXPECT_FALSE(a->list.items[0].live);
  EXPECT_EQ(a->list.queues[0].items, std::vector<std::uint64_t>{a->list.items[0].id});
  EXPECT_FALSE(a->list.queues[0].running);
  ASSERT_EQ(a->windows.pending_windows.torrents.size(), 1u);
  EXPECT_EQ(a->windows.pending_windows.torrents[0].url, magnet);

  // Cancel drops the grabber and everything in it.
  a->handle_command(links_command({"http://127.0.0.1:9/r.bin"}));
  a->grabber_done(std::nullopt);
  EXPECT_FALSE(a->windows.grabber.has_value());
  // The one item is still q.bin; r.bin went with the grabber.
  EXPECT_EQ(a->list.items.size(), 1u);
}

}  // namespace
}  // namespace skerrydownloadmanager::app

// The link grabber window in the real program under Xvfb: its example rows shown by name, its
// list scrolled by the wheel and its scroll bar, ten links of one host looked up at most four
// at once and started as one group, and grabbed web pages read once each for their links, each
// page asked once for its look-up and once for its read and each found link once.
#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <map>
#include <mutex>
#include <thread>

#include "jvr_ipc/client.hpp"
#include "jvr_test/http_server.hpp"
#include "program_fixture.hpp"

namespace {

namespace fs = std::filesystem;
using jvr_test::GuiSession;
using program_test::Geometry;
using program_test::Json;
using program_test::ProgramTest;

const std::string kGrabber = "Link grabber";

class GrabberWindow : public ProgramTest {
 protected:
  bool send(jvr_ipc::Command command) {
    return jvr_ipc::send_at(data() / "ipc.json", command).has_value();
  }
  bool send_links(std::vector<std::string> links) {
    jvr_ipc::Command batch;
    batch.links = std::move(links);
    return send(std::move(batch));
  }
  static bool shows(const Json& w, const std::string& text) { return labelled(w, text); }
  std::string seen() { return program_test::read_or_empty(session_->dump_path()); }
  // Clicks the node labelled so in the window until `done` holds.
  bool click_until(const std::string& label, const std::function<bool(const Json&)>& done) {
    for (int attempt = 0; attempt < 3; ++attempt) {
      session_->act({{"window", kGrabber}, {"label", label}, {"action", "click"}});
      if (dump_of(kGrabber, done)) return true;
    }
    return false;
  }
};

TEST_F(GrabberWindow, TheExampleRowsShowPackagesCountsAndHiddenPages) {
  // The archives' folder is the same on every run, for the screenshot.
  start({{"show_progress", false},
         {"category_dirs", Json::array({Json::array({"Compressed", "/srv/Compressed"})})}});
  jvr_ipc::Command show;
  show.show = "grabber";
  ASSERT_TRUE(send(show));
  // One size of the archive's is not known: the package line holds only the count.
  ASSERT_TRUE(dump_of(kGrabber, [](const Json& w) {
    return shows(w, "holiday (3 files)") && shows(w, "4 of 5 selected") && !shows(w, "index.html");
  })) << seen();
  const std::string id = focused_window(kGrabber);
  ASSERT_FALSE(id.empty()) << seen();
  const Geometry g = geometry(id);
  EXPECT_EQ(g.width, 640);
  EXPECT_EQ(g.height, 476);
  EXPECT_NE(session_->tool("xprop", {"-id", id, "_NET_WM_ALLOWED_ACTIONS"}).find("MINIMIZE"),
            std::string::npos);
  EXPECT_TRUE(matches_shot("shot-Link_grabber.png", fs::path(GRABBER_REFS) / "grabber.png",
                           fs::path(GRABBER_KEEP)));
  EXPECT_TRUE(click_until("Hide web pages", [](const Json& w) {
    return shows(w, "index.html") && shows(w, "5 of 6 selected");
  })) << seen();
  close();
}

// The number of the first row the list shows; 0 while it shows none.
int first_shown(const Json& w) {
  int first = 0;
  std::function<void(const Json&)> walk = [&](const Json& n) {
    if (n.value("role", "") == "list box option" && n["position_in_set"].is_number()) {
      const int at = n["position_in_set"].get<int>();
      if (first == 0 || at < first) first = at;
    }
    if (n.contains("children"))
      for (const Json& c : n["children"])
        walk(c);
  };
  for (const Json& n : w["nodes"])
    walk(n);
  return first;
}

TEST_F(GrabberWindow, TheListScrollsByTheWheelAndByDraggingItsScrollBar) {
  start({{"show_progress", false}, {"grabber_check", false}});
  std::vector<std::string> links;
  for (int i = 0; i < 60; ++i)
    links.push_back("http://127.0.0.1:9/many/part" + std::to_string(i) + ".bin");
  ASSERT_TRUE(send_links(links));
  ASSERT_TRUE(dump_of(kGrabber, [](const Json& w) { return first_shown(w) == 1; })) << seen();
  const std::string id = focused_window(kGrabber);
  ASSERT_FALSE(id.empty()) << seen();
  const auto d = dump_of(kGrabber, [](const Json& w) {
    return GuiSession::node(w, [](const Json& n) { return n["role"] == "list box"; });
  });
  ASSERT_TRUE(d);
  const Json& r = (*GuiSession::node(*GuiSession::window(*d, kGrabber), [](const Json& n) {
    return n["role"] == "list box";
  }))["rect"];
  const int left = int(r[0].get<float>()), top = int(r[1].get<float>());
  const int right = int(r[2].get<float>()), bottom = int(r[3].get<float>());
  // Each step of the pointer waits for a frame that saw it, as a hand's drag comes.
  const auto move = [&](int x, int y) {
    const auto before = session_->wait_dump([](const Json&) { return true; });
    const int frame = before ? (*before)["frame"].get<int>() : 0;
    session_->tool("xdotool", {"mousemove", "--window", id, std::to_string(x), std::to_string(y)});
    session_->wait_dump([&](const Json& d) { return d["frame"].get<int>() > frame; },
                        std::chrono::seconds(10));
  };

  // The thumb of the list's first rows lies just below the bar's upper arrow.
  const int bar_x = right - 8;
  int y = top + 30;
  move(bar_x, y);
  session_->tool("xdotool", {"mousedown", "1"});
  move(bar_x, y + 1);
  for (int step = 0; step < 8; ++step)
    move(bar_x, y += 12);
  session_->tool("xdotool", {"mouseup", "1"});
  const auto dragged = dump_of(kGrabber, [](const Json& w) { return first_shown(w) > 5; });
  ASSERT_TRUE(dragged) << seen();
  const int after_drag = first_shown(*GuiSession::window(*dragged, kGrabber));

  move((left + right) / 2, (top + bottom) / 2);
  session_->tool("xdotool", {"click", "--repeat", "2", "5"});
  EXPECT_TRUE(dump_of(kGrabber, [&](const Json& w) { return first_shown(w) > after_drag; }))
      << seen();
  close();
}

TEST_F(GrabberWindow, TenLinksOfOneHostAreLookedUpFourAtATimeAndStartAsOneGroup) {
  jvr_test::HttpServer server;
  std::atomic<int> running = 0;
  std::atomic<int> most = 0;
  jvr_test::FileResource file;
  file.body = std::string(1000, 'x');
  server.on_prefix("/f/", [&](const jvr_test::HttpRequest& request) {
    const int now = ++running;
    int seen_most = most.load();
    while (now > seen_most && !most.compare_exchange_weak(seen_most, now)) {
    }
    // Long enough for the checks of one frame to meet here.
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    --running;
    return jvr_test::file_response(file, request);
  });
  start({{"show_progress", false}, {"grabber_check", true}});
  std::vector<std::string> links;
  for (int i = 0; i < 10; ++i)
    links.push_back(server.url("/f/part" + std::to_string(i) + ".bin"));
  ASSERT_TRUE(send_links(links));
  // Every size came in: the package of the page-less links has a total.
  ASSERT_TRUE(dump_of(kGrabber, [](const Json& w) {
    return GuiSession::node(w, [](const Json& n) {
      return n["label"].is_string() &&
             n["label"].get<std::string>().starts_with("Various files (10 files, ");
    });
  })) << seen();
  EXPECT_LE(most.load(), 4);
  EXPECT_GE(most.load(), 2);
  ASSERT_TRUE(focused_window(kGrabber).size()) << seen();
  session_->act({{"window", kGrabber}, {"label", "Start"}, {"action", "click"}});
  ASSERT_TRUE(window_gone(kGrabber)) << seen();
  // The main queue started them, and they finished as one group.
  EXPECT_TRUE(log_has("group 10 done: 10 finished, 0 failed")) << log();
  close();
  const Json list = Json::parse(program_test::read_or_empty(data() / "downloads.json"));
  const Json& rows = list["items"];
  ASSERT_EQ(rows.size(), 10u) << list.dump(1);
  for (const Json& row : rows) {
    ASSERT_TRUE(row.contains("package") && row.contains("log")) << row.dump();
    EXPECT_EQ(row["package"]["id"], rows[0]["package"]["id"]) << row.dump();
    ASSERT_TRUE(row["log"].is_array() && !row["log"].empty()) << row.dump();
    EXPECT_TRUE(row["log"][0].dump().find("Added by Link grabber") != std::string::npos)
        << row.dump();
  }
  // They went into the main queue, which ran them to its end.
  ASSERT_TRUE(list.contains("queues")) << list.dump();
  const std::string main_queue = list["queues"][0].value("name", "");
  EXPECT_NE(log().find("queue " + main_queue + ": done"), std::string::npos) << log();
}

TEST_F(GrabberWindow, EachGrabbedPageIsReadOnceForItsLinks) {
  jvr_test::HttpServer server;
  // Every request the server got, by its path.
  std::mutex asked_lock;
  std::map<std::string, int> asked;
  const auto count = [&](const jvr_test::HttpRequest& request) {
    std::lock_guard guard(asked_lock);
    ++asked[request.method + " " + request.path()];
  };
  for (const std::string page : {"a", "b", "c"}) {
    server.on("/p/" + page, [&, page](const jvr_test::HttpRequest& request) {
      count(request);
      jvr_test::HttpResponse answer = jvr_test::HttpResponse::text(
          200, "<html><body><a href=\"/f/" + page + "1.zip\">1</a> <a href=\"/f/" + page +
                   "2.zip\">2</a></body></html>");
      answer.headers.set("Content-Type", "text/html");
      return answer;
    });
  }
  jvr_test::FileResource file;
  file.body = "zip";
  server.on_prefix("/f/", [&](const jvr_test::HttpRequest& request) {
    count(request);
    return jvr_test::file_response(file, request);
  });
  start({{"show_progress", false}, {"grabber_check", true}});
  ASSERT_TRUE(send_links({server.url("/p/a"), server.url("/p/b"), server.url("/p/c")}));
  ASSERT_TRUE(dump_of(kGrabber, [](const Json& w) {
    for (const std::string name : {"a1.zip", "a2.zip", "b1.zip", "b2.zip", "c1.zip", "c2.zip"})
      if (!shows(w, name)) return false;
    // The pages themselves are hidden.
    return shows(w, "6 of 6 selected");
  })) << seen();
  // Shown again, the pages' own rows are unticked.
  EXPECT_TRUE(click_until("Hide web pages", [](const Json& w) {
    return shows(w, "6 of 9 selected");
  })) << seen();
  // Every found link was looked up.
  EXPECT_TRUE(jvr_test::until([&] {
    std::lock_guard guard(asked_lock);
    return std::ranges::count_if(
               asked, [](const auto& entry) { return entry.first.starts_with("GET /f/"); }) == 6;
  }));
  close();
  // Each page was read once, for its two links.
  const std::string all = log();
  std::size_t reads = 0;
  for (auto at = all.find("link grabber: 2 links on a page"); at != std::string::npos;
       at = all.find("link grabber: 2 links on a page", at + 1))
    ++reads;
  EXPECT_EQ(reads, 3u) << all;
  // A page was asked for its look-up and its read, a found link for its look-up alone.
  std::lock_guard guard(asked_lock);
  std::map<std::string, int> expected;
  for (const std::string page : {"a", "b", "c"}) {
    expected["GET /p/" + page] = 2;
    expected["GET /f/" + page + "1.zip"] = 1;
    expected["GET /f/" + page + "2.zip"] = 1;
  }
  EXPECT_EQ(asked, expected);
}

}  // namespace

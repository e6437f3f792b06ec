// The new-download road in the real program under Xvfb and openbox: addresses from second
// starts open "Download File Info", the server's answer fills it, Return downloads the file,
// a missing folder is offered for creation, waiting addresses follow one another, and the
// dialog pass's notice window.
#include <algorithm>
#include <future>

#include "jvr_test/http_server.hpp"
#include "program_fixture.hpp"

namespace {

using namespace program_test;
using program_test::kFileInfo;
const std::string kCreateFolder = "Create folder";
// The count in the text is fixed at two, so a test that looks for it has to start exactly three
// addresses: one fills the window and two wait behind it.
const std::string kWaiting = "There are 2 more downloads waiting. Cancel them too?";
constexpr std::uint64_t kBig = 50ull << 20;

// Adds two helpers to the shared fixture. One describes the windows and rows for failure messages,
// and since it is streamed after an assertion it runs just when that assertion fails. The other
// replaces the address in an open window, for the tests in which the address moves.
class FileInfoRoad : public program_test::ProgramTest {
 protected:
  // The whole dump as last written: which windows show what, for a check that waited in vain.
  std::string last_seen() const {
    // Parsing with exceptions off turns a missing or half-written dump into a value that is not an
    // object. The checks below then skip the windows, so a failing test still gets its message
    // instead of a second error.
    const Json d = Json::parse(read_or_empty(session_->dump_path()), nullptr, false);
    std::string out = "windows drawn last:";
    if (d.is_object())
      for (const Json& w : d["windows"])
        out += " \"" + w.value("title", "") + "\"";
    // The pointer leads into the parsed dump, so it is good just as long as that local value
    // lives.
    if (const Json* w = d.is_object() ? GuiSession::window(d, kFileInfo) : nullptr)
      GuiSession::node(*w, [&](const Json& n) {
        if (n["label"].is_string() && !n["label"].get<std::string>().empty())
          out += " [" + n["label"].get<std::string>() + "]";
        // Answering false for each node keeps the search going, which turns a lookup into a walk
        // over the whole window.
        return false;
      });
    return out + "; rows: " + items().dump() + "\n";
  }
  // Types the address over the one the address box holds; true once the box shows it.
  bool retype_address(const std::string& window, const std::string& from, const std::string& to) {
    // The box is found by the address it holds, not by a label, so the caller must pass exactly
    // what stands there now. With no such box nothing is typed and the result is false.
    if (!click_node(kFileInfo, window, [&](const Json& n) { return n["value"] == from; }))
      return false;
    // Selecting everything first makes the typed text replace the old address; without it the new
    // one would be added to the old.
    key("ctrl+a");
    session_->tool("xdotool", {"type", "--delay", "30", to});
    // The value must equal the whole new address, so a half-typed one does not count and the
    // caller can go on once this is true.
    return dump_of(kFileInfo,
                   [&](const Json& w) {
                     return GuiSession::node(w, [&](const Json& n) { return n["value"] == to; });
                   })
        .has_value();
  }
};

// The body is a computed pattern, so a test can produce the same bytes again to check a download.
// The caller may still change how it is delivered before handing it to the server.
jvr_test::FileResource big_file() {
  jvr_test::FileResource file;
  file.body = jvr_test::Body::pattern(kBig);
  return file;
}

// With the early start switched off, the window first shows what the probe found, and the download
// is expected to complete after Return is pressed.
TEST_F(FileInfoRoad, ASecondStartOpensTheWindowTheProbeFillsAndReturnDownloads) {
  jvr_test::HttpServer server;
  server.on_file("/big.bin", big_file());
  start(Json{{"start_immediately", false}});
  second_start(server.url("/big.bin"));

  const std::string dialog = focused_window(kFileInfo);
  ASSERT_FALSE(dialog.empty()) << "no " << kFileInfo << " window\n" << last_seen() << log();
  // The classic look keeps the system caption: the client area is the body's own size,
  // centred on the main window.
  const Geometry d = geometry(dialog);
  EXPECT_EQ(d.width, 570);
  EXPECT_EQ(d.height, 234);
  const Geometry m = geometry(window_);
  // Centres are compared, not corners: a main window at x 20 and 900 wide has its centre at 470,
  // so a dialog 570 wide belongs at x 185, give or take 2. The vertical check allows 40.
  EXPECT_LE(std::abs((d.x + d.width / 2) - (m.x + m.width / 2)), 2);
  EXPECT_LE(std::abs((d.y + d.height / 2) - (m.y + m.height / 2)), 40);
  // The server's answer takes the place of "...".
  ASSERT_TRUE(dump_of(kFileInfo, [](const Json& w) { return labelled(w, "50.00  MB"); }))
      << "the probe's size never showed\n"
      << last_seen();
  // The server line tells where the server that answered stands.
  EXPECT_TRUE(dump_of(kFileInfo, [](const Json& w) { return labelled(w, "this computer"); }))
      << last_seen();

  key("Return");
  const Json row =
      saved_row("big.bin", [](const Json& i) { return i.value("status", "") == "Complete"; });
  ASSERT_FALSE(row.is_null()) << "the download never completed\n" << items().dump() << log();
  EXPECT_TRUE(window_gone(kFileInfo));
  const fs::path dest = row.value("dest", "");
  EXPECT_EQ(fs::file_size(dest), kBig);
  // The served bytes, written out, against the download.
  const fs::path served = home_ / "served.bin";
  // The stream is a temporary that closes at the end of this statement, so all the bytes are in
  // the file before cmp reads it.
  std::ofstream(served, std::ios::binary) << jvr_test::pattern_bytes(0, kBig);
  // cmp prints nothing when files are equal, so the echo supplies a word to look for; a difference
  // or a missing file stops it from running.
  const std::string cmp = session_->tool(
      "sh", {"-c", "cmp '" + served.string() + "' '" + dest.string() + "' && echo same"});
  EXPECT_NE(cmp.find("same"), std::string::npos) << cmp;
  // The whole row is searched as text, so the check does not depend on which field holds the
  // words.
  EXPECT_NE(row.dump().find("Added with Add URL"), std::string::npos) << row.dump();
  close();
}

TEST_F(FileInfoRoad, TheBrowserHostStartsTheProgramAndItsWindowShowsTheAddress) {
  jvr_test::HttpServer server;
  jvr_test::FileResource small;
  small.body = jvr_test::Body::pattern(4096);
  server.on_file("/browser.bin", small);
  // The settings have to be on disk before the host runs, because here the host starts the program
  // and the fixture's start is not used.
  write_list(Json{{"start_immediately", false}});
  // The host starts the program beside it, which inherits the session's test switches.
  // The browser names the extension that calls; this is the packaged one's id.
  auto host = session_->start(JVR_NMHOST_PROGRAM,
                              {"chrome-extension://dnmkhgbjlcpeaohfkibgnlmdcjeaoefp/"}, env());
  const Json message{{"url", server.url("/browser.bin")}};
  // The greeting goes ahead of the address, both in one write. Closing the input afterwards gives
  // the host its end of file.
  host->write_input(
      browser_frame(R"({"hello":true,"v":"2.0","userAgent":"Mozilla/5.0 Firefox/121.0"})") +
      browser_frame(message.dump()));
  host->close_input();
  // The outcome is kept and checked further down. A fatal assertion here would leave the test
  // before the detached program had been told to end, and it would go on running.
  const bool shown = dump_of(kFileInfo, [&](const Json& w) {
                       return GuiSession::node(w, [&](const Json& n) {
                                return n["value"] == server.url("/browser.bin");
                              }) != nullptr;
                     }).has_value();
  // The program runs detached from the host: it is asked to end as a second start would.
  auto with = env();
  // This child is made directly and not through the session, so the display has to be added to its
  // environment by hand.
  with["DISPLAY"] = session_->display();
  jvr_test::Child stop(JVR_APP_PROGRAM, {"/exit"}, jvr_test::Child::Options{.env = with});
  EXPECT_EQ(stop.wait(60s), 0);
  EXPECT_TRUE(shown) << "the address never showed\n"
                     << last_seen() << log() << "host: " << host->read_all(5s);
  // Its windows go once it has ended.
  EXPECT_TRUE(jvr_test::until([&] {
    // xdotool prints one id for each window it finds, so empty output means that the main window
    // is gone.
    return session_->tool("xdotool", {"search", "--name", "^" + kTitle + "$"}).empty();
  }));
}

TEST_F(FileInfoRoad, AMissingFolderIsCreatedOnlyWhenTheUserSaysYes) {
  jvr_test::HttpServer server;
  jvr_test::FileResource small;
  small.body = jvr_test::Body::pattern(4096);
  server.on_file("/small.bin", small);
  start(Json{{"start_immediately", false}});
  second_start(server.url("/small.bin"));
  ASSERT_FALSE(focused_window(kFileInfo).empty()) << last_seen() << log();

  // Two levels are missing, "new" and "deeper" inside it. After the first answer the test looks
  // for the upper one, which shows that neither was made; after the second it looks for the lower
  // one.
  const fs::path missing = home_ / "new" / "deeper";
  // No click comes first: the keys go to the box that has the keyboard when the window opens, and
  // the wait below confirms that the path landed in it.
  key("ctrl+a");
  session_->tool("xdotool", {"type", "--delay", "30", (missing / "small.bin").string()});
  ASSERT_TRUE(dump_of(kFileInfo, [&](const Json& w) {
    return GuiSession::node(w, [&](const Json& n) {
             return n["value"] == (missing / "small.bin").string();
           }) != nullptr;
  })) << last_seen();

  key("Return");
  std::string question = focused_window(kCreateFolder);
  ASSERT_FALSE(question.empty()) << last_seen() << log();
  const std::string state = session_->tool("xprop", {"-id", question, "_NET_WM_STATE"});
  EXPECT_NE(state.find("_NET_WM_STATE_ABOVE"), std::string::npos) << state;
  // A screen reader reads the question as it is drawn, the folder with it.
  EXPECT_TRUE(dump_of(kCreateFolder, [](const Json& w) {
    const bool folder = GuiSession::node(w, [](const Json& n) {
                          return n["label"].is_string() &&
                                 jvr_test::plain(n["label"].get<std::string>()).ends_with("deeper");
                        }) != nullptr;
    return labelled(w, "This folder does not exist:") && folder &&
           labelled(w, "Do you want to create it?");
  })) << last_seen();

  // Escape is the "no": nothing may be created, and the file information window has to stay with
  // the typed path still in it, since the second round presses Return without typing again.
  key("Escape");
  ASSERT_TRUE(window_gone(kCreateFolder)) << last_seen();
  EXPECT_FALSE(fs::exists(home_ / "new"));
  EXPECT_TRUE(log_has("window closed: create-folder")) << log();
  ASSERT_TRUE(dump_of(kFileInfo, [](const Json&) { return true; }))
      << "the file information window closed with the question";

  ASSERT_FALSE(focused_window(kFileInfo).empty());
  key("Return");
  question = focused_window(kCreateFolder);
  ASSERT_FALSE(question.empty()) << last_seen() << log();
  key("Return");
  ASSERT_TRUE(window_gone(kCreateFolder)) << last_seen();
  // Polled because the question's window may be gone before the folder is on disk.
  EXPECT_TRUE(jvr_test::until([&] { return fs::is_directory(missing); }));
  const Json row =
      saved_row("small.bin", [](const Json& i) { return i.value("status", "") == "Complete"; });
  ASSERT_FALSE(row.is_null()) << items().dump() << log();
  EXPECT_EQ(fs::path(row.value("dest", "")), missing / "small.bin");
  close();
}

TEST_F(FileInfoRoad, AddressesWaitForOneWindowAndCancelAsksAboutThem) {
  jvr_test::HttpServer server;
  jvr_test::FileResource small;
  small.body = jvr_test::Body::pattern(4096);
  for (const char* path : {"/one.bin", "/two.bin", "/three.bin"})
    server.on_file(path, small);
  struct Case {
    const char* what;
    const char* answer;  // in the question
    bool next_opens;
  };
  // Each case starts and closes its own program while sharing the server and the home folder. Both
  // must end with an empty list, so the second case begins from the same state as the first.
  const Case cases[] = {{"yes drops the waiting ones", "Return", false},
                        {"no keeps them", "Escape", true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    start(Json{{"start_immediately", false}});
    second_start(server.url("/one.bin"));
    ASSERT_FALSE(focused_window(kFileInfo).empty()) << last_seen() << log();
    second_start(server.url("/two.bin"));
    second_start(server.url("/three.bin"));
    ASSERT_TRUE(log_has("window opened: file-info")) << log();

    ASSERT_FALSE(focused_window(kFileInfo).empty());
    key("Escape");
    ASSERT_TRUE(dump_of("Skerry Download Manager", [](const Json& w) {
      return labelled(w, kWaiting);
    })) << last_seen();
    const std::string asked = focused_window("Skerry Download Manager");
    ASSERT_FALSE(asked.empty());
    // The window manager leaves the keyboard with the window the Escape went to: a click on
    // the question's text gives it the keys, as it would for the user.
    session_->tool("xdotool", {"mousemove", "--window", asked, "40", "20", "click", "1"});
    key(c.answer);
    if (c.next_opens) {
      ASSERT_TRUE(dump_of(kFileInfo,
                          [&](const Json& w) {
                            return GuiSession::node(w, [&](const Json& n) {
                                     return n["value"] == server.url("/two.bin");
                                   }) != nullptr;
                          }))
          << "the next waiting address did not open\n"
          << last_seen();
    } else {
      EXPECT_TRUE(window_gone(kFileInfo)) << last_seen();
      EXPECT_TRUE(window_gone("Skerry Download Manager"));
    }
    // Holds for both answers: an address that is waiting, or open in the window without being
    // accepted, has no row in the list.
    EXPECT_EQ(items().size(), 0u) << items().dump();
    close();
  }
}

// Addresses nothing answers at, so that the windows show the same text on every run.
TEST_F(FileInfoRoad, TheRoadsWindowsComeForwardOverAnotherProgramAndMatchTheirPictures) {
  start(Json{{"start_immediately", false}});
  // Another program's window over the main window, and the keyboard with it.
  // xmessage takes the keyboard, which a clock (it asks for no input) never does.
  jvr_test::Child message(jvr_test::find_tool("xmessage"),
                          {"-geometry", "400x300+40+40", "-title", "other", "another program"},
                          jvr_test::Child::Options{.env = {{"DISPLAY", session_->display()}}});
  const std::string other = session_->find_window({"--onlyvisible", "--name", "^other$"});
  ASSERT_FALSE(other.empty());
  session_->tool("xdotool", {"windowactivate", other});
  // None of the program's windows may have the keyboard before the addresses arrive. Without this
  // wait the program might still be in front by itself, and the later check would prove nothing
  // about coming forward.
  ASSERT_TRUE(session_->wait_dump([](const Json& d) {
    for (const Json& w : d["windows"])
      if (w.value("focused", false)) return false;
    return true;
  })) << "the other program never took the keyboard";

  second_start("http://127.0.0.1:9/one.bin");
  second_start("http://127.0.0.1:9/two.bin");
  second_start("http://127.0.0.1:9/three.bin");
  ASSERT_TRUE(log_has("window opened: file-info")) << log();
  const std::string dialog =
      session_->find_window({"--onlyvisible", "--name", "^" + kFileInfo + "$"});
  ASSERT_FALSE(dialog.empty()) << last_seen();
  // The list runs from the bottom window to the top, and a window that is not in it gets the
  // list's size as its place. With main, other and dialog listed, 2 > 1 holds. With the dialog
  // absent its place is 2 in a list of two, which the first condition refuses; an absent other
  // window fails the second.
  const auto above = [&] {
    const auto order = stacking();
    const auto at = [&](const std::string& id) {
      return std::ranges::find(order, std::stoul(id)) - order.begin();
    };
    return at(dialog) < static_cast<long>(order.size()) && at(dialog) > at(other);
  };
  EXPECT_TRUE(jvr_test::until(above))
      << session_->tool("xprop", {"-root", "_NET_CLIENT_LIST_STACKING"});

  ASSERT_FALSE(focused_window(kFileInfo).empty()) << last_seen();
  EXPECT_TRUE(matches_shot("shot-Download_File_Info.png", fs::path(APP_REFS) / "file-info.png",
                           fs::path(APP_KEEP)));
  key("Escape");
  ASSERT_TRUE(dump_of("Skerry Download Manager", [](const Json& w) {
    return labelled(w, kWaiting);
  })) << last_seen();
  EXPECT_TRUE(matches_shot("shot-Skerry_Download_Manager.png",
                           fs::path(APP_REFS) / "file-info-waiting.png", fs::path(APP_KEEP)));
  const std::string asked = focused_window("Skerry Download Manager");
  ASSERT_FALSE(asked.empty());
  session_->tool("xdotool", {"mousemove", "--window", asked, "40", "20", "click", "1"});
  key("Return");
  EXPECT_TRUE(window_gone(kFileInfo)) << last_seen();
  close();
}

TEST_F(FileInfoRoad, AnEarlyStartRunsWhileTheWindowIsOpenAndCancelTakesItAway) {
  jvr_test::HttpServer server;
  jvr_test::FileResource file = big_file();
  // The server stops after 65,536 of the 52,428,800 bytes, so the row cannot reach "Complete"
  // before Escape is pressed.
  file.delivery.stall_after = 64 * 1024;  // the download stays running
  server.on_file("/held.bin", file);
  start(Json{{"start_immediately", true}});
  second_start(server.url("/held.bin"));
  ASSERT_FALSE(focused_window(kFileInfo).empty()) << last_seen() << log();

  const Json running =
      saved_row("held.bin", [](const Json& i) { return i.value("status", "") == "Downloading"; });
  ASSERT_FALSE(running.is_null()) << "no early download\n" << last_seen();
  EXPECT_TRUE(dump_of(kFileInfo, [](const Json&) { return true; })) << "the window closed";

  key("Escape");
  EXPECT_TRUE(window_gone(kFileInfo)) << last_seen();
  EXPECT_TRUE(jvr_test::until([&] { return items().empty(); })) << "the early download stayed\n"
                                                                << items().dump();
  // Returns the names instead of a yes or no, so that a failure can tell which partial files
  // stayed. It looks at the top level of the download folder and not into subfolders.
  auto leftovers = [&] {
    std::vector<std::string> found;
    for (const auto& e : fs::directory_iterator(downloads())) {
      const std::string name = e.path().filename().string();
      if (name.ends_with(".jvr.part") || name.ends_with(".jvr.json")) found.push_back(name);
    }
    return found;
  };
  EXPECT_TRUE(jvr_test::until([&] { return leftovers().empty(); }))
      << "left behind: " << Json(leftovers()).dump();
  close();
}

TEST_F(FileInfoRoad, DownloadLaterAsksForTheQueueAndQueuesWithoutStarting) {
  jvr_test::HttpServer server;
  jvr_test::FileResource small;
  small.body = jvr_test::Body::pattern(4096);
  server.on_file("/later.bin", small);
  start(Json{{"start_immediately", false}, {"queue_panel_later", true}});
  second_start(server.url("/later.bin"));
  const std::string dialog = focused_window(kFileInfo);
  ASSERT_FALSE(dialog.empty()) << last_seen() << log();
  const auto d = dump_of(kFileInfo, [](const Json& w) { return labelled(w, "Download Later"); });
  ASSERT_TRUE(d);
  // The rectangle holds left, top, right and bottom, and the click goes to its middle: 100, 200,
  // 180, 224 gives 140, 212. The reference leads into the dump above, which must outlive it.
  const Json& r = (*GuiSession::node(*GuiSession::window(*d, kFileInfo), [](const Json& n) {
    return n["label"] == "Download Later";
  }))["rect"];
  session_->tool("xdotool",
                 {"mousemove", "--window", dialog,
                  std::to_string(int((r[0].get<float>() + r[2].get<float>()) / 2)),
                  std::to_string(int((r[1].get<float>() + r[3].get<float>()) / 2)), "click", "1"});

  const std::string pick = focused_window("Download later");
  ASSERT_FALSE(pick.empty()) << last_seen() << log();
  key("Return");
  EXPECT_TRUE(window_gone("Download later")) << last_seen();
  const Json row = saved_row("later.bin", [](const Json&) { return true; });
  ASSERT_FALSE(row.is_null()) << items().dump();
  EXPECT_TRUE(jvr_test::until([&] {
    const Json list = Json::parse(read_or_empty(data() / "downloads.json"), nullptr, false);
    const Json::json_pointer at("/queues/0/items");
    // The path is tested before it is read, as a const value may not be indexed where nothing
    // exists. The comparison asks for this row's id and no other in the first queue.
    return list.is_object() && list.contains(at) && list[at] == Json::array({row["id"]});
  })) << read_or_empty(data() / "downloads.json");
  // The row is read again after the queue was saved, because the earlier copy would not show a
  // download that had started since.
  const Json now = saved_row("later.bin", [](const Json&) { return true; });
  EXPECT_NE(now.value("status", ""), "Complete");
  EXPECT_NE(now.value("status", ""), "Downloading");
  close();
}

TEST_F(FileInfoRoad, OnlyTheProbeOfTheAddressShownNowReachesTheWindow) {
  jvr_test::HttpServer server;
  // The first answer is held until the test lets it go, at the latest when it ends.
  struct Hold {
    std::promise<void> promise;
    bool let_go = false;
    void release() {
      // Setting a promise twice throws, and release is called both by the test and by the
      // destructor. The exchange lets just the first call through.
      if (!std::exchange(let_go, true)) promise.set_value();
    }
    // A failed assertion leaves the test early, and this still frees the waiting handler. The
    // object is declared after the server and so is destroyed before it, which means the server
    // does not go down with a handler blocked on the promise.
    ~Hold() { release(); }
  } hold;
  // A shared future can be copied into the handler and waited on by more than one request; once
  // released, later requests pass straight through.
  std::shared_future<void> released = hold.promise.get_future().share();
  jvr_test::FileResource first;
  first.body = jvr_test::Body::pattern(4096);
  server.on("/first.bin", [first, released](const jvr_test::HttpRequest& r) {
    released.wait();
    return jvr_test::file_response(first, r);
  });
  jvr_test::FileResource second;
  second.body = jvr_test::Body::pattern(8192);
  server.on_file("/second.bin", second);
  start(Json{{"start_immediately", false}});
  second_start(server.url("/first.bin"));
  const std::string dialog = focused_window(kFileInfo);
  ASSERT_FALSE(dialog.empty()) << last_seen() << log();
  // The first probe must have reached the server before the address changes; otherwise there might
  // be no late answer to ignore.
  ASSERT_TRUE(server.wait_for_requests(1, 60s));

  ASSERT_TRUE(retype_address(dialog, server.url("/first.bin"), server.url("/second.bin")))
      << last_seen();
  ASSERT_TRUE(dump_of(kFileInfo, [](const Json& w) { return labelled(w, "8.00  KB"); }))
      << last_seen();
  hold.release();
  // Frames drawn after the first answer was let go, driven by the pointer: the window keeps
  // the second answer.
  const auto at_release = session_->wait_dump([](const Json&) { return true; });
  ASSERT_TRUE(at_release);
  const int frame = (*at_release)["frame"].get<int>();
  int step = 0;
  // That something does not appear cannot be waited for directly, so frames are counted instead.
  // Each look at the dump moves the pointer between x 200 and 240 to cause drawing, until more
  // than ten frames have passed since the release.
  const auto later = session_->wait_dump([&](const Json& d) {
    session_->tool("xdotool", {"mousemove", "--window", dialog,
                               std::to_string(200 + (step++ % 2) * 40), "200"});
    return d["frame"].get<int>() > frame + 10;
  });
  ASSERT_TRUE(later);
  const Json* w = GuiSession::window(*later, kFileInfo);
  ASSERT_TRUE(w);
  EXPECT_TRUE(labelled(*w, "8.00  KB")) << last_seen();
  EXPECT_FALSE(labelled(*w, "4.00  KB")) << last_seen();
  close();
}

TEST_F(FileInfoRoad, ASavedLoginStaysWithItsSiteWhenTheAddressMoves) {
  jvr_test::HttpServer first;
  jvr_test::HttpServer second;
  jvr_test::FileResource small;
  small.body = jvr_test::Body::pattern(4096);
  first.on_file("/a.bin", small);
  second.on_file("/b.bin", small);
  // The saved address names a host without a port, yet the login is expected at the first server's
  // own port. The second server therefore has to be reached as "localhost", or both would count as
  // the same site.
  start(Json{{"start_immediately", false},
             {"site_logins", Json::array({Json::array({"http://127.0.0.1/", "user", "secret"})})}});
  second_start(first.url("/a.bin"));
  const std::string dialog = focused_window(kFileInfo);
  ASSERT_FALSE(dialog.empty()) << last_seen() << log();
  ASSERT_TRUE(first.wait_for_requests(1, 60s));
  EXPECT_TRUE(first.requests()[0].headers.get("Authorization").has_value())
      << "the saved login was not used on its own site";

  // Another host: the same server seen by its name.
  const std::string other = "http://localhost:" + std::to_string(second.port()) + "/b.bin";
  ASSERT_TRUE(retype_address(dialog, first.url("/a.bin"), other)) << last_seen();
  ASSERT_TRUE(second.wait_for_requests(1, 60s)) << "no probe of the new address";
  // Checks each request received so far, since one that carried the login would be enough to give
  // it away.
  for (const auto& r : second.requests())
    EXPECT_FALSE(r.headers.get("Authorization").has_value()) << r.target;
  close();
}

TEST_F(FileInfoRoad, AFindThatMatchesNothingOpensTheNoticeInTheSameFrame) {
  start(Json::object());
  ASSERT_FALSE(focused_window(kTitle).empty());
  key("ctrl+f");
  ASSERT_FALSE(focused_window("Find file").empty()) << last_seen();
  session_->tool("xdotool", {"type", "--delay", "50", "zzz"});
  ASSERT_TRUE(dump_of("Find file", [](const Json& w) {
    return GuiSession::node(w, [](const Json& n) { return n["value"] == "zzz"; }) != nullptr;
  }));
  key("Return");
  // The notice has the same title as the search window, so its text is what tells the two apart.
  ASSERT_TRUE(dump_of("Find file", [](const Json& w) {
    return labelled(w, "Cannot find \"zzz\"");
  })) << last_seen();
  ASSERT_FALSE(focused_window("Find file").empty());
  key("Return");
  EXPECT_TRUE(log_has("window closed: notice")) << log();
  close();
}

}  // namespace

namespace {

TEST_F(FileInfoRoad, AnUnusableBrowserNameIsProbedAndAnUnfetchableFinalAddressIsNotTaken) {
  jvr_test::HttpServer server;
  jvr_test::FileResource small;
  small.body = jvr_test::Body::pattern(4096);
  server.on_file("/named.bin", small);
  server.on_file("/given.bin", small);
  start(Json{{"start_immediately", false}});

  // A name of nothing but characters no file name may hold: the server is asked instead.
  second_start_with({"/d", server.url("/named.bin"), "/f", "<>:?*|"});
  ASSERT_FALSE(focused_window(kFileInfo).empty()) << last_seen() << log();
  ASSERT_TRUE(server.wait_for_requests(1, 60s)) << "no probe for the unusable name";
  ASSERT_TRUE(dump_of(kFileInfo, [](const Json& w) {
    return GuiSession::node(w, [](const Json& n) {
             // The type is checked first because reading a value that is not a string as one would
             // throw.
             return n["value"].is_string() && n["value"].get<std::string>().ends_with("/named.bin");
           }) != nullptr;
  })) << last_seen();
  // The first window has to be gone before the browser's address comes, or the next wait could be
  // met by the old window.
  key("Escape");
  ASSERT_TRUE(window_gone(kFileInfo)) << last_seen();

  // The browser's own name and size with a final address the engine cannot fetch: the
  // download keeps the address it came with.
  auto host = session_->start(JVR_NMHOST_PROGRAM,
                              {"chrome-extension://dnmkhgbjlcpeaohfkibgnlmdcjeaoefp/"}, env());
  const Json message{{"url", server.url("/given.bin")},
                     {"filename", "given.bin"},
                     {"size", 4096},
                     {"finalUrl", "file:///x.bin"}};
  host->write_input(
      browser_frame(R"({"hello":true,"v":"2.0","userAgent":"Mozilla/5.0 Firefox/121.0"})") +
      browser_frame(message.dump()));
  host->close_input();
  ASSERT_FALSE(focused_window(kFileInfo).empty()) << last_seen() << log();
  key("Return");
  const Json row =
      saved_row("given.bin", [](const Json& i) { return i.value("status", "") == "Complete"; });
  ASSERT_FALSE(row.is_null()) << items().dump() << log();
  // The saved address must be the one the message came with, not the file address given as the
  // final one.
  EXPECT_EQ(row.value("url", ""), server.url("/given.bin"));
  EXPECT_EQ(fs::file_size(row.value("dest", "")), 4096u);
  close();
}

}  // namespace

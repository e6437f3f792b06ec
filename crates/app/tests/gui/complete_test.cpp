// Finished downloads in the real program under Xvfb and openbox: the "Download complete"
// notice stays above without taking the focus, opens the file with the desktop's handler,
// tells a file that is gone, asks before running a program, shows the file in its folder and
// snoozes further notices.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>

#include <algorithm>
#include <chrono>
#include <fstream>
#include <map>
#include <nlohmann/json.hpp>
#include <regex>
#include <sstream>
#include <string>

#include "jvr_test/child.hpp"
#include "jvr_test/gui_session.hpp"
#include "jvr_test/http_server.hpp"
#include "jvr_test/temp_dir.hpp"
#include "titles.hpp"

namespace {

namespace fs = std::filesystem;
using jvr_test::GuiSession;
using Json = GuiSession::Json;
using namespace std::chrono_literals;

using program_test::kFileInfo;
using program_test::kTitle;
// Title of the notice for a single file; a group that ends is told under "Downloads complete".
const std::string kComplete = "Download complete";

using jvr_test::read_or_empty;

// A test starts an HTTP server, then the program with a prepared list file, lets download fetch a
// file and works on the notice that follows. Actions go through xdotool to the real windows.
// Results are read from the program's window dumps, its log, its saved list and the file that the
// recording handler writes. The display session is shared by the suite, while the home folder and
// the program belong to one test.
class Finished : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { session_ = new GuiSession(); }
  static void TearDownTestSuite() {
    delete session_;
    session_ = nullptr;
  }
  // Makes the recording script the desktop's handler for unknown files and folders before the
  // program starts. A failed ASSERT here keeps the test body from running. download registers the
  // handler again for the type its file turns out to have.
  void SetUp() override {
    // The recording handler: every file or folder it is given is written to a line.
    const fs::path script = home_ / "rec.sh";
    // Lines are appended, so a file handed over twice leaves two lines and fails the checks that
    // compare the whole record.
    jvr_test::write_file(script,
                         "#!/bin/sh\nprintf '%s\\n' \"$1\" >> '" + recorded().string() + "'\n");
    ::chmod(script.c_str(), 0755);
    // env makes this share folder the XDG_DATA_HOME, and desktop entries are looked up in
    // applications below it.
    fs::create_directories(home_ / "share" / "applications");
    jvr_test::write_file(
        home_ / "share" / "applications" / "rec.desktop",
        "[Desktop Entry]\nType=Application\nName=Rec\nExec=" + script.string() + " %f\n");
    for (const char* type : {"application/octet-stream", "inode/directory"}) {
      jvr_test::Child set("/usr/bin/xdg-mime", {"default", "rec.desktop", type},
                          jvr_test::Child::Options{.env = env()});
      ASSERT_EQ(set.wait(60s), 0) << set.read_all();
    }
  }
  // Runs also when an ASSERT or a skip ended the test before close.
  void TearDown() override { program_.reset(); }

  fs::path data() const { return home_ / "data"; }
  fs::path downloads() const { return home_ / "Downloads"; }
  fs::path recorded() const { return home_ / "recorded.txt"; }
  std::string log() const { return read_or_empty(data() / "logs" / "jvr.log"); }
  // Waits for the text, since the program writes its log while the test runs. The search covers
  // the log from its beginning, so a line from an earlier step satisfies it too.
  bool log_has(const std::string& part) const {
    return jvr_test::until([&] { return log().find(part) != std::string::npos; });
  }
  // Keeps settings, data and handlers inside the test's own home. xdg-mime and the program are
  // given the same folders, so the program finds the handler that SetUp registered.
  std::map<std::string, std::string> env() const {
    return {{"HOME", home_.path().string()},
            {"XDG_CONFIG_HOME", (home_ / "config").string()},
            {"XDG_DATA_HOME", (home_ / "share").string()},
            {"JVR_DATA_DIR", data().string()},
            {"JVR_KEYCHAIN_SERVICE", "JVR-test-complete"}};
  }
  // Writes the list file before the program starts and returns once its first frame is logged.
  // rows puts downloads into the list beforehand, with ids below next_id, which is 100. extra adds
  // variables for this start. A failed ASSERT returns from here only, not from the calling test.
  void start(std::map<std::string, std::string> extra = {}, Json rows = Json::array()) {
    Json settings{{"start_immediately", false}, {"show_progress", false}};
    settings["window"] = Json::array({20, 20, 900, 560});
    // The checks find buttons and messages by their English labels.
    settings["language"] = "en";
    settings["language_asked"] = true;
    settings["helpers_asked"] = true;
    settings["extension_never_ask"] = true;
    fs::create_directories(data());
    fs::create_directories(downloads());
    Json list{{"version", 2}, {"next_id", 100}, {"items", rows}, {"settings", settings}};
    // The stream is a temporary that closes at the end of this statement, so the file is complete
    // before the program is started.
    std::ofstream(data() / "downloads.json") << list.dump();
    auto with = env();
    // insert keeps a key that is already there: extra can add variables but can't replace those of
    // env.
    with.insert(extra.begin(), extra.end());
    program_ = session_->start(JVR_APP_PROGRAM, {}, with);
    ASSERT_TRUE(log_has("first frame drawn, ")) << log();
  }
  // The program has to end by itself with exit code 0 after SIGTERM; being killed by the signal
  // would fail the test.
  void close() {
    program_->kill(SIGTERM);
    EXPECT_EQ(program_->wait(60s), 0) << log();
  }
  // The keys go to whichever window has the focus, so callers activate the wanted window and wait
  // for its focus first.
  void key(const std::string& keys) {
    session_->tool("xdotool", {"key", "--clearmodifiers", keys});
  }
  // The title is matched as a regular expression from start to end, so "Open" doesn't find a
  // window with a longer title. The result is empty when no window is found.
  std::string window_of(const std::string& title) {
    return session_->find_window({"--onlyvisible", "--name", "^" + title + "$"});
  }
  // Waits for a dump in which the window exists and pred holds for it. The whole dump is returned,
  // so callers look the window up in it again.
  std::optional<Json> dump_of(const std::string& title, const GuiSession::Predicate& pred) {
    return session_->wait_dump([&](const Json& d) {
      const Json* w = GuiSession::window(d, title);
      return w && pred(*w);
    });
  }
  static bool labelled(const Json& w, const std::string& label) {
    return GuiSession::node(w, [&](const Json& n) { return n["label"] == label; }) != nullptr;
  }
  // Waits for a dump without the window, so it returns false only if the window never goes in that
  // time.
  bool window_gone(const std::string& title) {
    return session_->wait_dump([&](const Json& d) { return !GuiSession::window(d, title); })
        .has_value();
  }
  // Presses the node as a user would with the window in front: wait for the label, activate the
  // window, wait for its focus, then click the middle of the node. False means that the label or
  // the focus never came. Activating is a side effect, so click_as_is is there for checks on an
  // unfocused window.
  bool click(const std::string& title, const std::string& label) {
    const auto d = dump_of(title, [&](const Json& w) { return labelled(w, label); });
    if (!d) return false;
    // A reference into the dump d, which has to stay alive until the click is sent. The rect holds
    // left, top, right and bottom.
    const Json& r = (*GuiSession::node(*GuiSession::window(*d, title),
                                       [&](const Json& n) { return n["label"] == label; }))["rect"];
    // The toolkit takes a click once its window has the focus.
    const std::string id = window_of(title);
    session_->tool("xdotool", {"windowactivate", "--sync", id});
    if (!dump_of(title, [](const Json& w) { return w["focused"] == true; })) return false;
    // The position is relative to the window. A rect of [10, 20, 110, 50] gives the point 60, 35.
    session_->tool("xdotool", {"mousemove", "--window", id,
                               std::to_string(int((r[0].get<float>() + r[2].get<float>()) / 2)),
                               std::to_string(int((r[1].get<float>() + r[3].get<float>()) / 2)),
                               "click", "1"});
    return true;
  }
  // One press and release on the node, with the focus wherever it is.
  bool click_as_is(const std::string& title, const std::string& label) {
    // Unlike click, this neither activates the window nor waits for its focus, so the press itself
    // is the first the window gets.
    const auto d = dump_of(title, [&](const Json& w) { return labelled(w, label); });
    if (!d) return false;
    const Json& r = (*GuiSession::node(*GuiSession::window(*d, title),
                                       [&](const Json& n) { return n["label"] == label; }))["rect"];
    session_->tool("xdotool", {"mousemove", "--window", window_of(title),
                               std::to_string(int((r[0].get<float>() + r[2].get<float>()) / 2)),
                               std::to_string(int((r[1].get<float>() + r[3].get<float>()) / 2)),
                               "click", "1"});
    return true;
  }
  // Clicks the entry of whichever menu window shows it.
  bool choose(const std::string& label) {
    const auto shows = [&](const Json& n) { return n["label"] == label; };
    // Menus are windows of their own with a common start to their titles. Several can be open at
    // once, so the entry's label decides which is meant.
    const auto in_menu = [&](const Json& w) {
      return w.value("title", "").starts_with("skerrydownloadmanager menu ") &&
             GuiSession::node(w, shows) != nullptr;
    };
    // The menu may not be drawn yet when this is called, so wait for it and then go through the
    // windows of that same dump.
    const auto menu = session_->wait_dump(
        [&](const Json& d) { return std::ranges::any_of(d["windows"], in_menu); });
    if (!menu) return false;
    for (const Json& w : (*menu)["windows"]) {
      if (!in_menu(w)) continue;
      const Json* entry = GuiSession::node(w, shows);
      // The menu's full title finds its X window, because the position for the click is relative
      // to that window.
      const std::string id =
          session_->find_window({"--onlyvisible", "--name", "^" + w.value("title", "") + "$"});
      const Json& r = (*entry)["rect"];
      session_->tool("xdotool", {"mousemove", "--window", id,
                                 std::to_string(int((r[0].get<float>() + r[2].get<float>()) / 2)),
                                 std::to_string(int((r[1].get<float>() + r[3].get<float>()) / 2)),
                                 "click", "1"});
      return true;
    }
    return false;
  }
  // A row's label starts with the file name and a comma. Including the comma keeps "m1.bin" from
  // matching a row for "m1.bin.old".
  static const Json* list_row(const Json& w, const std::string& file) {
    return GuiSession::node(w, [&](const Json& n) {
      return n["role"] == "list box option" && n["label"].is_string() &&
             n["label"].get<std::string>().starts_with(file + ", ");
    });
  }
  // Opens the list row's menu with the secondary button and picks the entry.
  bool row_menu(const std::string& file, const std::string& entry) {
    // The row has to be in the list before its rect can be used. False comes back when the row,
    // the focus or the menu entry doesn't turn up.
    const auto d = dump_of(kTitle, [&](const Json& w) { return list_row(w, file) != nullptr; });
    if (!d) return false;
    const Json& r = (*list_row(*GuiSession::window(*d, kTitle), file))["rect"];
    const std::string id = window_of(kTitle);
    session_->tool("xdotool", {"windowactivate", "--sync", id});
    if (!dump_of(kTitle, [](const Json& w) { return w["focused"] == true; })) return false;
    // Button 3 is the secondary button in X.
    session_->tool("xdotool", {"mousemove", "--window", id,
                               std::to_string(int((r[0].get<float>() + r[2].get<float>()) / 2)),
                               std::to_string(int((r[1].get<float>() + r[3].get<float>()) / 2)),
                               "click", "3"});
    return choose(entry);
  }
  // Position on the screen and size, in pixels.
  struct Place {
    int x = 0, y = 0, width = 0, height = 0;
  };
  // Dragging from one window to another needs screen positions, while the dumps give positions
  // inside a window; this supplies the window's corner to add.
  Place geometry(const std::string& window) {
    const std::string out = session_->tool("xwininfo", {"-id", window});
    // Reads one number from xwininfo's text: "Width: 455" gives 455. A minus sign is allowed
    // because a window can start left of or above the screen. A name that isn't found gives -1.
    auto field = [&](const std::string& name) {
      std::smatch m;
      const std::regex re(name + ":\\s+(-?\\d+)");
      return std::regex_search(out, m, re) ? std::stoi(m[1]) : -1;
    };
    return {field("Absolute upper-left X"), field("Absolute upper-left Y"), field("Width"),
            field("Height")};
  }
  // Drags the notice's handle with the primary button into a drop target that does `action`
  // with the file in `folder`; what the target says it did.
  std::string drag_out(const std::string& action, const fs::path& folder) {
    const std::string handle = "Drag the file into a folder or an app";
    const auto d = dump_of(kComplete, [&](const Json& w) { return labelled(w, handle); });
    // Each step that fails returns its own sentence instead of the target's line, so the caller's
    // comparison shows how far the drag came.
    if (!d) return "no handle";
    const Json& r = (*GuiSession::node(*GuiSession::window(*d, kComplete), [&](const Json& n) {
      return n["label"] == handle;
    }))["rect"];
    const Place notice = geometry(window_of(kComplete));
    // Window corner plus the middle of the node: a notice at x 500 with a handle from 10 to 50
    // gives 530.
    const int hx = notice.x + int((r[0].get<float>() + r[2].get<float>()) / 2);
    const int hy = notice.y + int((r[1].get<float>() + r[3].get<float>()) / 2);
    // The target stands clear of the notice.
    const int tx = notice.x > 300 ? 40 : notice.x + notice.width + 40, ty = 40;
    auto with = env();
    // env has no DISPLAY, and the target has to open its window on the session's display.
    with["DISPLAY"] = session_->display();
    jvr_test::Child target(
        JVR_XDND_TARGET,
        {std::to_string(tx), std::to_string(ty), "200", "150", action, folder.string()},
        jvr_test::Child::Options{.env = with});
    // The target's window has to be up before the drag, or there would be nothing to drop on.
    if (target.read_line(60s) != "ready") return "the target never showed";
    const auto move = [&](int x, int y) {
      session_->tool("xdotool", {"mousemove", std::to_string(x), std::to_string(y)});
    };
    // The toolkit takes a press once its window has the focus.
    session_->tool("xdotool", {"windowactivate", "--sync", window_of(kComplete)});
    if (!dump_of(kComplete, [](const Json& w) { return w["focused"] == true; }))
      return "the notice never took the focus";
    move(hx, hy);
    // The button stays down through the moves that follow. Four small steps, up to 16 pixels right
    // and 8 down, turn the press into a drag while the pointer is still near the handle.
    session_->tool("xdotool", {"mousedown", "1"});
    for (int step = 1; step <= 4; ++step)
      move(hx + 4 * step, hy + 2 * step);
    // The pointer leaves for the target only after the program has logged the start of the drag.
    if (!log_has("drag out: download ")) return "the drag never started";
    // Both points lie inside the target's 200 by 150 pixels. The second gives it a movement within
    // its own window.
    move(tx + 90, ty + 70);
    move(tx + 100, ty + 75);
    // The target's word that the drag is over it has to come before the release. The button is let
    // go before that word is checked, so it isn't left pressed when the target saw nothing.
    const auto over = target.read_line(60s);
    session_->tool("xdotool", {"mouseup", "1"});
    if (over != "over") return "the target saw no drag";
    return target.read_line(60s).value_or("the target saw no drop");
  }
  std::string state_of(const std::string& window) {
    return session_->tool("xprop", {"-id", window, "_NET_WM_STATE"});
  }
  // The program may be writing the file at this moment. Parsing without exceptions turns
  // unreadable text into a value that isn't an object, and the result is then an empty array, so
  // callers poll until their row is there.
  Json items() const {
    const Json list = Json::parse(read_or_empty(data() / "downloads.json"), nullptr, false);
    return list.is_object() ? list.value("items", Json::array()) : Json::array();
  }
  // Downloads the address through the file information window; the saved row once complete.
  Json download(const std::string& address, const std::string& file) {
    auto with = env();
    with["DISPLAY"] = session_->display();
    // A second start of the program with /d passes the address on and has to end with 0 by itself.
    // The file information window awaited next is where the download is confirmed.
    jvr_test::Child again(JVR_APP_PROGRAM, {"/d", address}, jvr_test::Child::Options{.env = with});
    EXPECT_EQ(again.wait(60s), 0) << again.read_all();
    const std::string info = window_of(kFileInfo);
    if (info.empty()) return Json();
    session_->tool("xdotool", {"windowactivate", "--sync", info});
    // Return would go to another window if it were sent before this one has the focus.
    if (!dump_of(kFileInfo, [](const Json& w) { return w["focused"] == true; })) return Json();
    key("Return");
    Json found;
    // The type depends on the file that arrived, a shell script for one, so it is asked for now
    // and the recording handler is set for it. Without this, Open could go to some other program.
    const auto handled = [&](const fs::path& dest) {
      jvr_test::Child type("/usr/bin/xdg-mime", {"query", "filetype", dest.string()},
                           jvr_test::Child::Options{.env = env()});
      const std::string mime = type.read_all();
      type.wait(60s);
      // xdg-mime ends its answer with a line break, which must not become part of the type.
      jvr_test::Child set("/usr/bin/xdg-mime",
                          {"default", "rec.desktop", mime.substr(0, mime.find('\n'))},
                          jvr_test::Child::Options{.env = env()});
      set.wait(60s);
    };
    // The result of the wait isn't used: if the row never completes, found stays null, and callers
    // test for that.
    jvr_test::until([&] {
      for (const Json& i : items())
        if (i.value("file_name", "") == file && i.value("status", "") == "Complete") {
          found = i;
          return true;
        }
      return false;
    });
    if (!found.is_null()) handled(found.value("dest", ""));
    return found;
  }

  static GuiSession* session_;
  // Declared before program_, so it is destroyed after it and the folder outlasts the program that
  // writes there.
  jvr_test::TempDir home_;
  std::unique_ptr<jvr_test::Child> program_;
};

GuiSession* Finished::session_ = nullptr;

// 4096 bytes, enough for a real file and quickly fetched.
jvr_test::FileResource small() {
  jvr_test::FileResource file;
  file.body = jvr_test::Body::pattern(4096);
  return file;
}

// The order matters: size, state and missing focus are read first, because activating the notice
// takes its place above the other windows away, and click activates it as well.
TEST_F(Finished, TheNoticeStaysAboveUnfocusedAndOpenHandsTheFileToItsHandler) {
  jvr_test::HttpServer server;
  server.on_file("/done.bin", small());
  start();
  const Json row = download(server.url("/done.bin"), "done.bin");
  ASSERT_FALSE(row.is_null()) << items().dump() << log();

  const std::string notice = window_of(kComplete);
  ASSERT_FALSE(notice.empty()) << log();
  const std::string info = session_->tool("xwininfo", {"-id", notice});
  EXPECT_NE(info.find("Width: 455"), std::string::npos) << info;
  EXPECT_NE(info.find("Height: 215"), std::string::npos) << info;
  EXPECT_NE(state_of(notice).find("_NET_WM_STATE_ABOVE"), std::string::npos) << state_of(notice);
  // Waits until the buttons are drawn, so that the focus is then read from a notice that is really
  // up.
  ASSERT_TRUE(dump_of(kComplete, [](const Json& w) { return labelled(w, "Open"); }));
  const auto unfocused = dump_of(kComplete, [](const Json&) { return true; });
  ASSERT_TRUE(unfocused);
  EXPECT_NE((*GuiSession::window(*unfocused, kComplete))["focused"], true);

  session_->tool("xdotool", {"windowactivate", "--sync", notice});
  EXPECT_TRUE(jvr_test::until([&] {
    return state_of(notice).find("_NET_WM_STATE_ABOVE") == std::string::npos;
  })) << state_of(notice);

  ASSERT_TRUE(click(kComplete, "Open"));
  // The record has to be exactly one line with the saved path, so a second hand-over would fail as
  // well.
  EXPECT_TRUE(jvr_test::until([&] {
    return read_or_empty(recorded()) == row.value("dest", "") + "\n";
  })) << read_or_empty(recorded());
  EXPECT_TRUE(window_gone(kComplete));
  close();
}

// Without a desktop chooser Open with is drawn disabled and tells why, as the row menu does;
// a click on it hands nothing over and leaves the notice.
TEST_F(Finished, OpenWithWithoutAChooserIsDisabledWithItsReason) {
  jvr_test::HttpServer server;
  server.on_file("/with.bin", small());
  start();
  ASSERT_FALSE(download(server.url("/with.bin"), "with.bin").is_null()) << items().dump() << log();
  const auto d = dump_of(kComplete, [](const Json& w) { return labelled(w, "Open with..."); });
  ASSERT_TRUE(d);
  const Json node = *GuiSession::node(*GuiSession::window(*d, kComplete),
                                      [](const Json& n) { return n["label"] == "Open with..."; });
  // Where a chooser exists the button is enabled and there is no reason to check. The skip leaves
  // the test here, and TearDown still runs.
  if (node["enabled"] == true) GTEST_SKIP() << "this desktop offers a choice of programs";
  const std::string notice = window_of(kComplete);
  session_->tool("xdotool", {"windowactivate", "--sync", notice});
  const Json& r = node["rect"];
  // Only the pointer moves, without a press, since the reason is shown as a tooltip. It stays
  // there, so the click sent below lands on the same button.
  session_->tool("xdotool", {"mousemove", "--window", notice,
                             std::to_string(int((r[0].get<float>() + r[2].get<float>()) / 2)),
                             std::to_string(int((r[1].get<float>() + r[3].get<float>()) / 2))});
  EXPECT_TRUE(dump_of(kComplete, [](const Json& w) {
    return w["tooltip"] == "No desktop portal offers a choice of programs";
  }));
  session_->tool("xdotool", {"click", "1"});
  EXPECT_TRUE(dump_of(kComplete, [](const Json& w) { return labelled(w, "Open with..."); }));
  EXPECT_EQ(read_or_empty(recorded()), "");
  close();
}

TEST_F(Finished, OneClickOnTheUnfocusedNoticeOpensTheFile) {
  jvr_test::HttpServer server;
  server.on_file("/once.bin", small());
  start();
  const Json row = download(server.url("/once.bin"), "once.bin");
  ASSERT_FALSE(row.is_null()) << items().dump() << log();
  ASSERT_TRUE(dump_of(kComplete, [](const Json& w) { return labelled(w, "Open"); }));
  const auto unfocused = dump_of(kComplete, [](const Json&) { return true; });
  ASSERT_TRUE(unfocused);
  // This is what the test rests on: with the focus already on the notice, one click would prove
  // nothing.
  ASSERT_NE((*GuiSession::window(*unfocused, kComplete))["focused"], true);

  // click would activate the notice first and so hide a press that was lost to taking the focus.
  ASSERT_TRUE(click_as_is(kComplete, "Open"));
  EXPECT_TRUE(jvr_test::until([&] {
    return read_or_empty(recorded()) == row.value("dest", "") + "\n";
  })) << read_or_empty(recorded())
      << log();
  EXPECT_TRUE(window_gone(kComplete));
  close();
}

TEST_F(Finished, AFileThatIsGoneIsToldAndTheNoticeStays) {
  jvr_test::HttpServer server;
  server.on_file("/gone.bin", small());
  start();
  const Json row = download(server.url("/gone.bin"), "gone.bin");
  ASSERT_FALSE(row.is_null()) << items().dump() << log();
  // The file is removed only once the notice is up, so it goes missing between the end of the
  // download and the press on Open.
  ASSERT_FALSE(window_of(kComplete).empty());
  fs::remove(row.value("dest", ""));

  ASSERT_TRUE(click(kComplete, "Open"));
  // The message starts with the file, so only its end is compared.
  const std::string said =
      " is no longer where it was saved (moved or deleted). Redownload, in its right-click "
      "menu, gets it again.";
  EXPECT_TRUE(dump_of("Open",
                      [&](const Json& w) {
                        return GuiSession::node(w, [&](const Json& n) {
                                 return n["label"].is_string() &&
                                        n["label"].get<std::string>().ends_with(said);
                               }) != nullptr;
                      }))
      << log() << read_or_empty(session_->dump_path());
  EXPECT_TRUE(dump_of(kComplete, [](const Json&) { return true; }));
  EXPECT_EQ(read_or_empty(recorded()), "");
  close();
}

// The downloaded script is made executable before Open is pressed. The question then appears,
// Escape answers it with no, the notice stays and nothing reaches the handler.
TEST_F(Finished, AProgramOpensOnlyAfterTheUserSaysYes) {
  jvr_test::HttpServer server;
  jvr_test::FileResource script;
  script.body =
      jvr_test::Body::shared(std::make_shared<const std::string>("#!/bin/sh\necho ran\n"));
  server.on_file("/run.sh", script);
  start();
  const Json row = download(server.url("/run.sh"), "run.sh");
  ASSERT_FALSE(row.is_null()) << items().dump() << log();
  ::chmod(row.value("dest", "").c_str(), 0755);

  ASSERT_TRUE(click(kComplete, "Open"));
  const std::string asked = window_of("Open");
  ASSERT_FALSE(asked.empty()) << log();
  // Escape has to reach the question and not the notice, hence the wait for its focus.
  session_->tool("xdotool", {"windowactivate", "--sync", asked});
  ASSERT_TRUE(dump_of("Open", [](const Json& w) { return w["focused"] == true; }));
  key("Escape");
  EXPECT_TRUE(window_gone("Open"));
  EXPECT_TRUE(dump_of(kComplete, [](const Json&) { return true; }));
  EXPECT_EQ(read_or_empty(recorded()), "");
  close();
}

TEST_F(Finished, ShowInFolderReachesTheFileManagerOrElseTheFolderHandler) {
  jvr_test::HttpServer server;
  server.on_file("/shown.bin", small());
  struct Case {
    const char* what;
    bool file_manager;
  };
  for (const Case c : {Case{"a file manager on the bus", true}, Case{"none", false}}) {
    SCOPED_TRACE(c.what);
    fs::remove(recorded());
    // Both live until the end of the round, after the program has been closed. manager is declared
    // last, so it goes before the bus it is connected to.
    std::unique_ptr<jvr_test::Child> bus;
    std::unique_ptr<jvr_test::Child> manager;
    std::map<std::string, std::string> extra;
    const fs::path shown = home_ / "shown.txt";
    if (c.file_manager) {
      // The daemon prints its address as its first line and, with --nofork, stays the child that
      // is held here.
      bus = std::make_unique<jvr_test::Child>(
          jvr_test::find_tool("dbus-daemon"),
          std::vector<std::string>{"--session", "--print-address", "--nofork"});
      const auto address = bus->read_line(60s);
      ASSERT_TRUE(address);
      extra["DBUS_SESSION_BUS_ADDRESS"] = *address;
      manager = std::make_unique<jvr_test::Child>(
          "/usr/bin/python3", std::vector<std::string>{JVR_STAND_IN_FILE_MANAGER, shown.string()},
          jvr_test::Child::Options{.env = extra});
      ASSERT_EQ(manager->read_line(60s), "ready");
    } else {
      // No socket exists at this path, so connecting fails. Leaving the variable out could let the
      // program find a bus of the surrounding desktop.
      extra["DBUS_SESSION_BUS_ADDRESS"] = "unix:path=" + (home_ / "no-bus").string();
    }
    start(extra);
    const Json row = download(server.url("/shown.bin"), "shown.bin");
    ASSERT_FALSE(row.is_null()) << items().dump() << log();
    const fs::path dest = row.value("dest", "");
    const auto reached = [&] {
      if (c.file_manager)
        return jvr_test::until(
            [&] { return read_or_empty(shown) == "file://" + dest.string() + "\n"; });
      return jvr_test::until(
          [&] { return read_or_empty(recorded()) == dest.parent_path().string() + "\n"; });
    };
    ASSERT_TRUE(click(kComplete, "Open folder"));
    EXPECT_TRUE(window_gone(kComplete));
    EXPECT_TRUE(reached()) << read_or_empty(shown) << read_or_empty(recorded());
    // The list's own menu shows the same file the same way.
    fs::remove(shown);
    // Both records are emptied, so the second check can't pass on what the notice's button left.
    fs::remove(recorded());
    ASSERT_TRUE(row_menu("shown.bin", "Open folder")) << log();
    EXPECT_TRUE(reached()) << read_or_empty(shown) << read_or_empty(recorded());
    close();
    // The log is in this folder. If it stayed, the next start could take the first-frame line of
    // this round for its own.
    fs::remove_all(data());
    fs::remove_all(downloads());
  }
}

TEST_F(Finished, ASnoozeSavesItsEndAndHoldsBackTheNextNotice) {
  jvr_test::HttpServer server;
  server.on_file("/first.bin", small());
  server.on_file("/second.bin", small());
  start();
  ASSERT_FALSE(download(server.url("/first.bin"), "first.bin").is_null()) << log();
  ASSERT_FALSE(window_of(kComplete).empty());
  ASSERT_TRUE(click(kComplete, "Snooze"));
  ASSERT_TRUE(choose("For 30 minutes"));
  EXPECT_TRUE(window_gone(kComplete));
  EXPECT_TRUE(log_has("download complete snoozed: ")) << log();
  // Taken after the snooze, so the saved end should be a little under 30 minutes, or 1800 seconds,
  // away. The checks below allow ten seconds to either side.
  const auto now = std::chrono::duration_cast<std::chrono::seconds>(
                       std::chrono::system_clock::now().time_since_epoch())
                       .count();
  std::int64_t until = 0;
  EXPECT_TRUE(jvr_test::until([&] {
    const Json list = Json::parse(read_or_empty(data() / "downloads.json"), nullptr, false);
    // Until the setting has been saved, or while the file can't be parsed, the wait goes on.
    if (!list.is_object() || !list["settings"].contains("complete_snoozed_until")) return false;
    until = list["settings"]["complete_snoozed_until"].get<std::int64_t>();
    return true;
  }));
  EXPECT_GE(until - now, 1790);
  EXPECT_LE(until - now, 1810);

  ASSERT_FALSE(download(server.url("/second.bin"), "second.bin").is_null()) << log();
  // Frames drawn after the download ended show no notice.
  const auto at_end = session_->wait_dump([](const Json&) { return true; });
  ASSERT_TRUE(at_end);
  // That a notice is missing says little right after the download, so the test lets more than ten
  // further frames be drawn and looks at the last of them.
  const int frame = (*at_end)["frame"].get<int>();
  int step = 0;
  const auto later = session_->wait_dump([&](const Json& d) {
    // The pointer jumps between x 200 and 240 with each dump looked at, which gives the program a
    // reason to draw new frames.
    session_->tool("xdotool", {"mousemove", std::to_string(200 + (step++ % 2) * 40), "200"});
    return d["frame"].get<int>() > frame + 10;
  });
  ASSERT_TRUE(later);
  EXPECT_EQ(GuiSession::window(*later, kComplete), nullptr);
  close();
}

// A row of the list file: a member of download group 7.
Json member(std::uint64_t id, const std::string& name, const std::string& status,
            const std::string& url, const fs::path& folder) {
  // Only a failed row carries an error text, the others have null there. Only a complete one has
  // all 4096 bytes counted as downloaded.
  const bool failed = status == "Error";
  return Json{{"id", id},
              {"url", url},
              {"file_name", name},
              {"dest", (folder / name).string()},
              {"size", 4096},
              {"downloaded", status == "Complete" ? 4096 : 0},
              {"status", status},
              {"category", "General"},
              {"description", ""},
              {"last_try", "Dec 10 08:05:00 2026"},
              {"error", failed ? Json("the server refused the request") : Json(nullptr)},
              {"resumable", true},
              {"checksum", nullptr},
              {"added", "Dec 10 08:00:00 2026"},
              {"own_limit", nullptr},
              {"video", nullptr},
              {"torrent", nullptr},
              {"group", 7},
              {"log", Json::array()}};
}

TEST_F(Finished, AGroupThatEndsHasOneNoticeThatFindsItsRowsInTheList) {
  // The server has none of the files: the last member fails at once.
  jvr_test::HttpServer server;
  Json rows = Json::array();
  // m0 to m2 are complete, m3 to m8 have failed and m9 is stopped, so the group still has one
  // member to go. Resuming m9 fails and ends the group with 3 finished and 7 failed.
  for (int i = 0; i < 10; ++i) {
    const std::string status = i < 3 ? "Complete" : i < 9 ? "Error" : "Stopped";
    const std::string name = "m" + std::to_string(i) + ".bin";
    rows.push_back(member(std::uint64_t(i + 1), name, status, server.url("/" + name), downloads()));
  }
  start({}, rows);
  ASSERT_TRUE(row_menu("m9.bin", "Resume Download")) << log();

  const std::string kGroup = "Downloads complete";
  // The notice names three of the seven failures and sums up the other four. Waiting for that line
  // means the counts are drawn as well.
  const auto shown = dump_of(kGroup, [](const Json& w) { return labelled(w, "and 4 more"); });
  ASSERT_TRUE(shown) << log();
  const Json& w = *GuiSession::window(*shown, kGroup);
  EXPECT_TRUE(labelled(w, "3 downloads finished"));
  EXPECT_TRUE(labelled(w, "7 failed"));
  int failures = 0;
  // The visitor always returns false, so the search never stops early and passes over each node,
  // counting the labels in which a file name is followed by a colon. U+2069 closes the isolate
  // around the name.
  GuiSession::node(w, [&](const Json& n) {
    if (n["label"].is_string() &&
        n["label"].get<std::string>().find(".bin\u2069: ") != std::string::npos)
      ++failures;
    return false;
  });
  EXPECT_EQ(failures, 3);
  const std::string info = session_->tool("xwininfo", {"-id", window_of(kGroup)});
  EXPECT_NE(info.find("Width: 455"), std::string::npos) << info;
  EXPECT_NE(info.find("Height: " + std::to_string(191 + 68)), std::string::npos) << info;

  ASSERT_TRUE(click(kGroup, "Show in list"));
  EXPECT_TRUE(window_gone(kGroup));
  // All ten rows have to be selected, the finished ones as well as the failed ones.
  EXPECT_TRUE(dump_of(kTitle, [](const Json& main) {
    for (int i = 0; i < 10; ++i) {
      const Json* r = list_row(main, "m" + std::to_string(i) + ".bin");
      if (!r || (*r)["selected"] != true) return false;
    }
    return true;
  })) << read_or_empty(session_->dump_path());
  close();
}

TEST_F(Finished, AFileDraggedIntoAFolderIsFollowedThere) {
  jvr_test::HttpServer server;
  server.on_file("/dragged.bin", small());
  const fs::path desktop = home_ / "Desktop";
  fs::create_directories(desktop);
  start();
  const Json row = download(server.url("/dragged.bin"), "dragged.bin");
  ASSERT_FALSE(row.is_null()) << items().dump() << log();

  // The target's last line names where it put the file, so this also fails with drag_out's own
  // sentence when the drag broke off earlier.
  EXPECT_EQ(drag_out("move", desktop), "dropped " + (desktop / "dragged.bin").string()) << log();
  // Effect 2 stands for a move here; the copy in the next test logs 1.
  EXPECT_TRUE(log_has("drag out: dropped, effect Some(2), performed None, logical None")) << log();
  const std::string note = "Dragged out of Download complete and moved to " + desktop.string();
  // The saved row is polled because it changes only after the drop. It needs both the new path and
  // a line about the move in its own log.
  EXPECT_TRUE(jvr_test::until([&] {
    for (const Json& i : items())
      if (i.value("file_name", "") == "dragged.bin")
        return i.value("dest", "") == (desktop / "dragged.bin").string() &&
               i["log"].dump().find(note) != std::string::npos;
    return false;
  })) << items().dump()
      << log();
  close();
}

TEST_F(Finished, AFileDraggedWhereNothingWatchesIsMovedAwayAndACopyTeachesNothing) {
  jvr_test::HttpServer server;
  server.on_file("/away.bin", small());
  // The desktop's trash keeps its files here, below XDG_DATA_HOME.
  const fs::path trash = home_ / "share" / "Trash" / "files";
  fs::create_directories(trash);
  // moved_away tells which outcome a round expects: a file that is gone to an unknown place, or a
  // download that stays as it was.
  const struct Case {
    const char* what;
    const char* action;
    fs::path folder;
    bool moved_away;
  } cases[] = {
      {"moved where no watch is", "move", home_ / "elsewhere", true},
      {"moved into the trash", "move", trash, true},
      {"copied", "copy", home_ / "Desktop", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    start();
    const Json row = download(server.url("/away.bin"), "away.bin");
    ASSERT_FALSE(row.is_null()) << items().dump() << log();
    const std::string to = (c.folder / "away.bin").string();
    ASSERT_EQ(drag_out(c.action, c.folder), "dropped " + to) << log();
    EXPECT_TRUE(log_has("drag out: dropped, effect ")) << log();
    // Reads the row afresh from the saved list at each call, so it can be used for polling.
    const auto saved = [&] {
      for (const Json& i : items())
        if (i.value("file_name", "") == "away.bin") return i;
      return Json();
    };
    if (c.moved_away) {
      EXPECT_TRUE(jvr_test::until([&] { return saved().value("moved_away", false); }))
          << items().dump() << log();
      // The row keeps its old path, as the new place isn't known; the flag alone marks that the
      // file has left.
      EXPECT_EQ(saved().value("dest", ""), row.value("dest", "")) << "a place not learnt";
      // Open tells where the file went, from the notice and from the list.
      const std::string said = " was moved elsewhere by dragging it out of Download complete";
      // Looks through the windows of each dump for the message, whichever of them shows it.
      const auto told = [&] {
        return session_->wait_dump([&](const Json& d) {
          for (const Json& w : d["windows"])
            if (GuiSession::node(w, [&](const Json& n) {
                  return n["label"].is_string() &&
                         n["label"].get<std::string>().find(said) != std::string::npos;
                }))
              return true;
          return false;
        });
      };
      ASSERT_TRUE(click(kComplete, "Open"));
      EXPECT_TRUE(told()) << log();
      // The first message is closed and gone before the list's menu is tried. Otherwise the second
      // told could find the old message still standing.
      session_->tool("xdotool", {"windowactivate", "--sync", window_of("Open")});
      key("Escape");
      ASSERT_TRUE(window_gone("Open"));
      ASSERT_TRUE(row_menu("away.bin", "Open"));
      EXPECT_TRUE(told()) << log();
      EXPECT_EQ(read_or_empty(recorded()), "");
    } else {
      // A copy leaves the download where it was; the follow ends at once.
      EXPECT_TRUE(log_has("drag out: dropped, effect Some(1)")) << log();
      // Read after the logged drop. The flag has to be unset and the path the same as when the
      // download ended.
      EXPECT_FALSE(saved().value("moved_away", false));
      EXPECT_EQ(saved().value("dest", ""), row.value("dest", ""));
    }
    close();
    // The next round fetches the same file name and waits for the same log lines, so the list, the
    // log and the files of this one have to go.
    fs::remove_all(data());
    fs::remove_all(downloads());
    fs::remove(to);
  }
}

}  // namespace

// The progress window in the real program under Xvfb and openbox: it opens for a download that
// starts and for a double-clicked row, shows the status and the server, limits the speed,
// hides its tabs, takes a new name for the file, and closes, hides and hands over as the
// dialog pass tells it.
#include <gtest/gtest.h>
#include <signal.h>

#include <cstdlib>
#include <fstream>
#include <map>
#include <nlohmann/json.hpp>
#include <regex>
#include <sstream>
#include <string>
#include <thread>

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
// The percentage changes while the download runs, so the window is matched by pattern; both "0%
// big.bin" and "37% big.bin" fit. The xdotool searches below spell out the same pattern as a
// string, so a change to the title has to be made in both.
const std::regex kBigTitle("^[0-9]+% big\\.bin$");
// 200 MiB, or 209715200 bytes. downloaded_bytes() turns percentages back into bytes with this
// number and forward_big() expects its label "200.00  MB" by default, so the three must change
// together. At a pace of 64 KiB/s one connection would need 3200 s, so the tests that serve it
// find the download still running.
constexpr std::uint64_t kBigDownload = 200ull << 20;

using jvr_test::read_or_empty;

using jvr_test::paced;

// The tests of a suite share one screen session, while each test has a home directory and a
// program process of its own. A test calls start() first, since that fills main_ and program_,
// then opens a progress window through forward_big() or open_row(), and ends with close(), which
// checks the exit code.
class ProgressWindow : public ::testing::Test {
 protected:
  // Googletest runs this once before the first test of the suite, so the session outlives the
  // single programs. A derived fixture may hide it with its own version, as ProgressOnASmallScreen
  // does, and still use the teardown below.
  static void SetUpTestSuite() { session_ = new GuiSession(); }
  static void TearDownTestSuite() {
    delete session_;
    // The pointer is shared with derived fixtures, whose suites set it again; null marks the time
    // between two suites.
    session_ = nullptr;
  }
  // Runs also after an ASSERT has left the test before close(), so the child object is dropped
  // before the next test starts its own.
  void TearDown() override { program_.reset(); }

  fs::path data() const { return home_ / "data"; }
  fs::path downloads() const { return home_ / "Downloads"; }
  std::string log() const { return read_or_empty(data() / "logs" / "jvr.log"); }
  // Reads the whole log again on each poll, so a line written after the call began is still found.
  bool log_has(const std::string& part) const {
    return jvr_test::until([&] { return log().find(part) != std::string::npos; });
  }
  // Settings, data and HOME all point below the test's own temporary directory. JVR_DATA_DIR has
  // to be the directory write_list() writes to, and second_start_with() hands over the same map,
  // so both starts work on the same data.
  std::map<std::string, std::string> env() const {
    return {{"HOME", home_.path().string()},
            {"XDG_CONFIG_HOME", (home_ / "config").string()},
            {"XDG_DATA_HOME", (home_ / "share").string()},
            {"JVR_DATA_DIR", data().string()},
            {"JVR_KEYCHAIN_SERVICE", "JVR-test-progress"}};
  }
  void write_list(Json settings, Json items = Json::array()) {
    // These five keys overwrite whatever the caller put in settings. English is fixed because the
    // tests find the controls by their English labels.
    settings["window"] = Json::array({20, 20, 900, 560});
    settings["language"] = "en";
    settings["language_asked"] = true;
    settings["helpers_asked"] = true;
    settings["extension_never_ask"] = true;
    fs::create_directories(data());
    fs::create_directories(downloads());
    // next_id lies above the ids the tests give their own rows, which is 1, so a download added
    // later does not take the id of a row already in the list.
    Json list{{"version", 2}, {"next_id", 10}, {"items", items}, {"settings", settings}};
    // The stream is a temporary, so it is flushed and closed at the end of this statement; the
    // file is complete before start() launches the program.
    std::ofstream(data() / "downloads.json") << list.dump();
  }
  void start(Json settings, Json items = Json::array(),
             std::map<std::string, std::string> more = {}) {
    // The list must be on disk before the program is launched below. The ASSERTs further down
    // return from start() alone, not from the test that called it.
    write_list(std::move(settings), std::move(items));
    auto with = env();
    // insert() keeps keys that are already there, so "more" can add a variable such as
    // JVR_OFFSCREEN but cannot replace one that env() sets.
    with.insert(more.begin(), more.end());
    program_ = session_->start(JVR_APP_PROGRAM, {}, with);
    ASSERT_TRUE(log_has("first frame drawn, ")) << log();
    // Looked up only after the log reports the first frame. The id stays in main_ for the row
    // clicks and for the test that moves the main window.
    main_ = session_->find_window({"--onlyvisible", "--name", "^" + kTitle + "$"});
    ASSERT_FALSE(main_.empty());
  }
  // Ends the program with SIGTERM and expects exit code 0 within 60 s, so a crash or a hang on the
  // way out fails the test as well.
  void close() {
    program_->kill(SIGTERM);
    EXPECT_EQ(program_->wait(60s), 0) << log();
  }
  void second_start(const std::string& address) { second_start_with({"/d", address}); }
  // Launches the program once more beside the running one and waits for this second process to
  // exit with 0. What it asked for is then looked for in the first program's windows.
  void second_start_with(const std::vector<std::string>& args) {
    auto with = env();
    // Set by hand because this child is created directly and not through session_->start().
    with["DISPLAY"] = session_->display();
    jvr_test::Child again(JVR_APP_PROGRAM, args, jvr_test::Child::Options{.env = with});
    EXPECT_EQ(again.wait(60s), 0) << "the second start: " << again.read_all();
  }
  // No window is named, so the keys go to whichever has the focus; callers activate the window or
  // focus the field first. --clearmodifiers keeps a modifier that is still held from changing the
  // key.
  void key(const std::string& keys) {
    session_->tool("xdotool", {"key", "--clearmodifiers", keys});
  }
  // Leaves 40 ms between keystrokes. Like key(), it types into whatever has the focus.
  void type(const std::string& text) { session_->tool("xdotool", {"type", "--delay", "40", text}); }
  // The progress window of the dump: the one whose title fits.
  static const Json* progress_of(const Json& dump, const std::regex& title) {
    // Indexing a const JSON object with a missing key is undefined in nlohmann::json, hence the
    // contains() test. The pointer returned below points into the dump and is valid only as long
    // as the dump is.
    if (!dump.contains("windows")) return nullptr;
    for (const Json& w : dump["windows"])
      if (w.contains("title") && std::regex_match(w.value("title", ""), title)) return &w;
    return nullptr;
  }
  std::optional<Json> progress_dump(const std::regex& title, const GuiSession::Predicate& pred,
                                    std::chrono::seconds limit = 90s) {
    // Filled in the same step in which the predicate accepts the window, so an empty result means
    // that no dump fitted within the limit.
    std::optional<Json> found;
    session_->wait_dump(
        [&](const Json& d) {
          const Json* w = progress_of(d, title);
          if (!w || !pred(*w)) return false;
          // Copied, because the pointer leads into a dump that belongs to the wait; the caller can
          // search the copy afterwards.
          found = *w;
          return true;
        },
        limit);
    return found;
  }
  // Takes a node of any role. Where a tab, a button and a plain text might share a label,
  // labelled_role() tells them apart.
  static const Json* labelled(const Json& w, const std::string& label) {
    return GuiSession::node(w, [&](const Json& n) { return n["label"] == label; });
  }
  static const Json* labelled_role(const Json& w, const std::string& label,
                                   const std::string& role) {
    return GuiSession::node(
        w, [&](const Json& n) { return n["label"] == label && n["role"] == role; });
  }
  static std::size_t count_role(const Json& w, const std::string& role) {
    // The predicate counts and then answers false, so the search does not stop at the first match
    // and goes through the whole tree.
    std::size_t n = 0;
    GuiSession::node(w, [&](const Json& node) {
      if (node["role"] == role) ++n;
      return false;
    });
    return n;
  }
  // The node's middle clicked in the window, with that button.
  void click(const std::string& window, const Json& node, int button = 1, int count = 1) {
    // The rectangle is read as left, top, right, bottom in window coordinates: [10, 20, 110, 50]
    // gives the point 60, 35. The pointer is moved relative to the same window, so its place on
    // the screen does not matter.
    const Json& r = node["rect"];
    session_->tool("xdotool", {"mousemove", "--window", window,
                               std::to_string(int((r[0].get<float>() + r[2].get<float>()) / 2)),
                               std::to_string(int((r[1].get<float>() + r[3].get<float>()) / 2)),
                               "click", "--repeat", std::to_string(count), std::to_string(button)});
  }
  // Clicks the node of the progress window once it shows; false when it never does.
  bool click_in(const std::string& window, const std::regex& title,
                const GuiSession::Predicate& fits, int button = 1) {
    // Waits for a window that has both the title and the node. A control that appears late is
    // therefore waited for, and only a timeout gives false.
    const auto w = progress_dump(title, [&](const Json& w) { return GuiSession::node(w, fits); });
    if (!w) return false;
    // The search runs on the copy that has just passed the same predicate, so it finds the node
    // and the dereference holds.
    click(window, *GuiSession::node(*w, fits), button);
    return true;
  }
  // Double-clicks the list row of the file once the list shows it.
  bool open_row(const std::string& file) {
    // A row's label is the file name followed by ", " and more details. Including the comma keeps
    // "big.bin" from matching a file whose name merely starts that way.
    const auto is_row = [&](const Json& n) {
      return n["role"] == "list box option" &&
             n["label"].get<std::string>().starts_with(file + ", ");
    };
    const auto d = session_->wait_dump([&](const Json& d) {
      const Json* w = GuiSession::window(d, kTitle);
      return w && GuiSession::node(*w, is_row);
    });
    if (!d) return false;
    // Button 1 with a repeat count of 2 makes the double click. The coordinates belong to the main
    // window, so main_ must already be set by start().
    click(main_, *GuiSession::node(*GuiSession::window(*d, kTitle), is_row), 1, 2);
    return true;
  }
  // Clicks the field until the window says it has the focus.
  bool focus_field(const std::string& window, const GuiSession::Predicate& field) {
    // A click can get lost, so up to five rounds of activating, clicking and waiting 10 s are
    // made. The title is fixed to kBigTitle, so this works only for the window of big.bin.
    for (int attempt = 0; attempt < 5; ++attempt) {
      session_->tool("xdotool", {"windowactivate", "--sync", window});
      if (!click_in(window, kBigTitle, field)) return false;
      if (progress_dump(
              kBigTitle,
              [&](const Json& w) {
                // The field is looked up anew in each dump, because the focus flag of an older
                // dump says nothing about the present state.
                const Json* f = GuiSession::node(w, field);
                return f && (*f)["focused"] == true;
              },
              10s))
        return true;
    }
    return false;
  }
  // Picks the tab until the window shows it picked.
  bool select_tab(const std::string& window, const std::string& tab) {
    auto tab_node = [tab](const Json& n) { return n["role"] == "tab" && n["label"] == tab; };
    // Clicking a tab that is already picked does no harm to the check, as success is judged by the
    // "selected" flag in a later dump and not by the click itself.
    for (int attempt = 0; attempt < 5; ++attempt) {
      if (!click_in(window, kBigTitle, tab_node)) return false;
      if (progress_dump(
              kBigTitle,
              [&](const Json& w) {
                const Json* t = GuiSession::node(w, tab_node);
                return t && (*t)["selected"] == true;
              },
              10s))
        return true;
    }
    return false;
  }
  // The bytes the window says have come, from the percentage of the "Downloaded" value.
  std::optional<double> downloaded_bytes() {
    // Set from inside two nested searches; once it has a value both answer true and the wait ends.
    // The value is on the status page, so callers pick the "Download status" tab first.
    std::optional<double> bytes;
    progress_dump(kBigTitle, [&](const Json& w) {
      GuiSession::node(w, [&](const Json& n) {
        // Matches the end of a label such as "( 25.00 % )", which gives 0.25 * 209715200 =
        // 52428800 bytes. Two decimals mean steps of about 20971 bytes, so the result is an
        // estimate.
        static const std::regex kShare(R"(\( ([0-9]+\.[0-9]{2}) % \)$)");
        std::smatch m;
        // A label that is not a string would make get() throw, so it counts as empty and does not
        // match.
        const std::string label = n["label"].is_string() ? n["label"].get<std::string>() : "";
        if (n["role"] == "label" && std::regex_search(label, m, kShare))
          bytes = std::stod(m[1]) / 100 * double(kBigDownload);
        return bytes.has_value();
      });
      return bytes.has_value();
    });
    return bytes;
  }
  static GuiSession::Predicate named(const std::string& label) {
    // The label is captured by value, so the predicate stays valid after the caller's string is
    // gone.
    return [label](const Json& n) { return n["label"] == label; };
  }
  Json saved_list() const {
    // With exceptions turned off, a missing or half-written file gives a discarded value instead
    // of ending the test, and a polling caller can read again.
    return Json::parse(read_or_empty(data() / "downloads.json"), nullptr, false);
  }
  Json saved_item(std::size_t i) const {
    const Json list = saved_list();
    // The type is checked before indexing, since a discarded value has no items. An index past the
    // end gives null.
    return list.is_object() && list["items"].size() > i ? list["items"][i] : Json();
  }
  // What the dump shows last, for a check that waited in vain.
  std::string last_seen() const {
    // This runs while a failure message is being put together, so an unreadable dump must not
    // throw; it leaves only the heading line.
    const Json d = Json::parse(read_or_empty(session_->dump_path()), nullptr, false);
    std::string out = "windows drawn last:";
    if (d.is_object())
      for (const Json& w : d["windows"]) {
        out += "\n \"" + w.value("title", "") + "\":";
        GuiSession::node(w, [&](const Json& n) {
          if (n["label"].is_string() && !n["label"].get<std::string>().empty())
            out += " [" + n["role"].get<std::string>() + " " + n["label"].get<std::string>() + "]";
          // Answering false keeps the search going, so the labels of the whole window are
          // collected.
          return false;
        });
      }
    return out + "\n";
  }
  // The progress window of big.bin after a forwarded address and Return in File Info.
  std::string forward_big(const std::string& address,
                          const std::string& size_label = "200.00  MB") {
    // The address goes to the running program through a second start, and File Info is expected to
    // open for it. If a step below finds no window or times out, the result is an empty string,
    // which the tests check before going on.
    second_start(address);
    const std::string info =
        session_->find_window({"--onlyvisible", "--name", "^" + kFileInfo + "$"});
    if (info.empty()) return info;
    session_->tool("xdotool", {"windowactivate", "--sync", info});
    // Return is pressed only once File Info has the focus and shows the expected size. Sent
    // earlier, the key could go to another window or arrive before the server's answer is shown.
    if (!session_->wait_dump([&](const Json& d) {
          const Json* w = GuiSession::window(d, kFileInfo);
          return w && (*w)["focused"] == true &&
                 GuiSession::node(*w, [&](const Json& n) { return n["label"] == size_label; });
        }))
      return {};
    key("Return");
    const std::string id =
        session_->find_window({"--onlyvisible", "--name", "^[0-9]+% big\\.bin$"});
    // Brought to the front so that the clicks and keys that follow reach this window.
    if (!id.empty()) session_->tool("xdotool", {"windowactivate", "--sync", id});
    return id;
  }
  // The share of big.bin the main list shows, in hundredths of a percent; none before it shows.
  std::optional<long> list_share() {
    // Whole hundredths can be compared exactly: "big.bin, 12.34%" becomes 1234. This reads the
    // main list, so it still works after the progress window has closed.
    std::optional<long> share;
    session_->wait_dump([&](const Json& d) {
      const Json* w = GuiSession::window(d, kTitle);
      if (!w) return false;
      GuiSession::node(*w, [&](const Json& n) {
        static const std::regex kRow(R"(^big\.bin, ([0-9]+)\.([0-9]{2})%)");
        std::smatch m;
        const std::string label = n["label"].is_string() ? n["label"].get<std::string>() : "";
        // std::stol reads base 10 by default, so a fraction such as "08" gives 8 and is not taken
        // for octal.
        if (std::regex_search(label, m, kRow)) share = std::stol(m[1]) * 100 + std::stol(m[2]);
        return share.has_value();
      });
      return share.has_value();
    });
    return share;
  }

  // The window's top-left corner on the screen.
  std::pair<int, int> corner(const std::string& window) {
    const std::string out = session_->tool("xwininfo", {"-id", window});
    auto field = [&](const std::string& name) {
      std::smatch m;
      // The sign is optional in the pattern because a window can lie partly left of or above the
      // screen. Output without the field gives -1.
      return std::regex_search(out, m, std::regex(name + ":\\s+(-?\\d+)")) ? std::stoi(m[1]) : -1;
    };
    return {field("Absolute upper-left X"), field("Absolute upper-left Y")};
  }
  // The corner comes within a few points of that place, window frames allowing.
  bool comes_near(const std::string& window, std::pair<int, int> place) {
    // Polls because a move takes effect some time after it is asked for. Each axis may be off by
    // up to 30 pixels, 30 included.
    return jvr_test::until([&] {
      const auto [x, y] = corner(window);
      return std::abs(x - place.first) <= 30 && std::abs(y - place.second) <= 30;
    });
  }

  // Static, so it is the same pointer for this fixture and those derived from it.
  static GuiSession* session_;
  jvr_test::TempDir home_;
  std::unique_ptr<jvr_test::Child> program_;
  std::string main_;
};

GuiSession* ProgressWindow::session_ = nullptr;

TEST_F(ProgressWindow, AForwardedDownloadOpensItsWindowWithItsStatusAndServer) {
  jvr_test::HttpServer server;
  server.on_file("/big.bin", paced(kBigDownload, 64u << 10));
  // With start_immediately off, the forwarded address stops at File Info, which forward_big()
  // waits for and confirms with Return.
  start(Json{{"start_immediately", false}});
  const std::string window = forward_big(server.url("/big.bin"));
  ASSERT_FALSE(window.empty()) << "no progress window\n" << last_seen() << log();
  // Both texts must stand in the same dump. The test server runs on the same machine, which the
  // window shows as "this computer".
  const auto w = progress_dump(kBigTitle, [](const Json& w) {
    return labelled(w, "Receiving data...") && labelled(w, "this computer");
  });
  EXPECT_TRUE(w) << last_seen();
  close();
}

// A download the list file holds, with a folder of its own.
Json started_row(std::uint64_t id, const std::string& name, const std::string& status,
                 const std::string& url, const fs::path& folder) {
  // 1024 of 4096 bytes are done, which is where the "25%" in the titles of the stopped rows comes
  // from. A change to either number needs new titles in those tests.
  return Json{{"id", id},
              {"url", url},
              {"file_name", name},
              {"dest", (folder / name).string()},
              {"size", 4096},
              {"downloaded", 1024},
              {"status", status},
              {"category", "Documents"},
              {"description", ""},
              {"last_try", "Dec 10 08:05:00 2026"},
              {"error", nullptr},
              {"resumable", true},
              {"checksum", nullptr},
              {"added", "Dec 10 08:00:00 2026"},
              {"own_limit", nullptr},
              {"video", nullptr},
              {"torrent", nullptr},
              {"log", Json::array()}};
}

TEST_F(ProgressWindow, ADoubleClickedStoppedRowOpensItsWindow) {
  // The row is stopped and the test does not resume it, so no server is started for its address.
  start(Json{{"start_immediately", false}},
        Json::array({started_row(1, "stopped.bin", "Stopped", "http://127.0.0.1:9/stopped.bin",
                                 downloads())}));
  ASSERT_TRUE(open_row("stopped.bin"));
  const std::regex title("^25% stopped\\.bin$");
  // "Resume" is asked for as a button, as the plain text alone would not show that it can be
  // pressed.
  const auto w = progress_dump(title, [](const Json& w) {
    return labelled(w, "Paused") && labelled_role(w, "Resume", "button");
  });
  ASSERT_TRUE(w) << last_seen();
  // The window as drawn, once its frame settled.
  EXPECT_TRUE(jvr_test::settles_on_reference(session_->dir() / "shot-25__stopped.bin.png",
                                             fs::path(PROGRESS_REFS) / "progress-stopped.png",
                                             fs::path(PROGRESS_KEEP)));
  // Escape closes it; the row stays as it was.
  const std::string id = session_->find_window({"--onlyvisible", "--name", "^25% stopped\\.bin$"});
  ASSERT_FALSE(id.empty());
  session_->tool("xdotool", {"windowactivate", "--sync", id});
  key("Escape");
  // The main window is still in the dump, so the check is that no window with this title is left,
  // not that the dump is empty.
  EXPECT_TRUE(session_->wait_dump([&](const Json& d) { return !progress_of(d, title); }))
      << last_seen();
  close();
}

TEST_F(ProgressWindow, AStoppedRowNamesTheCountryItsServerStandsIn) {
  Json stopped = started_row(1, "far.bin", "Stopped", "http://127.0.0.1:9/far.bin", downloads());
  // The saved address differs from the loopback host in the row's URL, so the country can only
  // come from this stored record: a loopback server would show as "this computer".
  stopped["server"] =
      Json{{"ip", "1.0.0.1"}, {"rtt_ms", 120}, {"proxied", false}, {"cdn", nullptr}};
  start(Json{{"start_immediately", false}}, Json::array({stopped}));
  ASSERT_TRUE(open_row("far.bin"));
  EXPECT_TRUE(progress_dump(std::regex("^25% far\\.bin$"), [](const Json& w) {
    return labelled(w, "Australia");
  })) << last_seen();
  close();
}

// A screen lower than the window: the window takes the room there is and scrolls the rest.
class ProgressOnASmallScreen : public ProgressWindow {
 protected:
  // Hides the base version, so this suite gets a screen 640 by 400 pixels, while the teardown is
  // inherited.
  static void SetUpTestSuite() { session_ = new GuiSession("640x400"); }
};

TEST_F(ProgressOnASmallScreen, TheWheelScrollsAWindowTallerThanTheScreen) {
  start(Json{{"start_immediately", false}},
        Json::array(
            {started_row(1, "low.bin", "Stopped", "http://127.0.0.1:9/low.bin", downloads())}));
  ASSERT_TRUE(open_row("low.bin"));
  const std::regex title("^25% low\\.bin$");
  // The top edge of the Cancel button serves as the measure of scrolling; it is empty while the
  // button is not in the dump.
  const auto cancel_top = [](const Json& w) {
    const Json* c = labelled_role(w, "Cancel", "button");
    return c ? std::optional((*c)["rect"][1].get<float>()) : std::nullopt;
  };
  const auto first = progress_dump(title, [&](const Json& w) { return cancel_top(w).has_value(); });
  ASSERT_TRUE(first) << last_seen();
  const float before = *cancel_top(*first);
  const std::string id = session_->find_window({"--onlyvisible", "--name", "^25% low\\.bin$"});
  ASSERT_FALSE(id.empty());
  const std::string info = session_->tool("xwininfo", {"-id", id});
  std::smatch height;
  ASSERT_TRUE(std::regex_search(info, height, std::regex("Height:\\s+(\\d+)")));
  // The screen is 400 pixels high, so the limit leaves 40 pixels of slack.
  EXPECT_LT(std::stoi(height[1]), 440) << info;
  // Wheel events go to the window under the pointer, so the pointer is placed inside this one
  // first.
  session_->tool("xdotool", {"mousemove", "--window", id, "200", "120"});
  // X button 5 is one wheel step down, sent three times.
  session_->tool("xdotool", {"click", "--repeat", "3", "5"});
  // Scrolling down moves the content up, so the button's top must become smaller than before.
  EXPECT_TRUE(progress_dump(title, [&](const Json& w) {
    const auto now = cancel_top(w);
    return now && *now < before;
  })) << last_seen();
  close();
}

TEST_F(ProgressWindow, TheSpeedLimiterHoldsTheDownloadAndItsTabHides) {
  jvr_test::HttpServer server;
  server.on_file("/big.bin", paced(kBigDownload, 64u << 10));
  start(Json{{"start_immediately", false}});
  const std::string window = forward_big(server.url("/big.bin"));
  ASSERT_FALSE(window.empty()) << "no progress window\n" << last_seen() << log();

  ASSERT_TRUE(select_tab(window, "Speed Limiter")) << last_seen();
  // The limiter is switched on before the field is focused, because the field is then picked out
  // by being enabled.
  ASSERT_TRUE(click_in(window, kBigTitle, [](const Json& n) {
    return n["role"] == "check box" && n["label"] == "Use Speed Limiter";
  }));
  ASSERT_TRUE(click_in(window, kBigTitle, [](const Json& n) {
    return n["role"] == "check box" &&
           n["label"] == "Remember Speed Limiter settings for this file on download stop/resume";
  }));
  ASSERT_TRUE(focus_field(window, [](const Json& n) {
    return n["role"] == "text input" && n["enabled"] == true;
  })) << last_seen();
  // Selects the old value so that the typed number replaces it instead of being added to it.
  key("ctrl+a");
  type("50");
  key("Return");
  // The field counts in KiB/s and the list file in bytes per second: 50 * 1024 = 51200.
  ASSERT_TRUE(jvr_test::until([&] { return saved_item(0).value("own_limit", Json()) == 51200; }))
      << saved_item(0).dump() << log();

  // Any 10 s now brings at most 50 KiB/s and a quarter more, give or take the rounding of the
  // two shown percentages. The first span lets the bytes already under way land.
  ASSERT_TRUE(select_tab(window, "Download status")) << last_seen();
  std::this_thread::sleep_for(10s);
  // One step of the shown percentage, 0.01 % of 200 MiB, is 20971.52 bytes. Each of the two
  // readings can be off by half a step, so their difference can be off by one.
  const double rounding = double(kBigDownload) / 10000;
  for (int span = 0; span < 2; ++span) {
    const auto before = downloaded_bytes();
    std::this_thread::sleep_for(10s);
    const auto after = downloaded_bytes();
    ASSERT_TRUE(before && after) << last_seen();
    // At 50 KiB/s 10 s bring 512000 bytes, about 24 steps of the shown percentage, so a running
    // download shows a clear rise.
    EXPECT_GT(*after, *before) << "the download stopped";
    // 50 * 1024 * 10 = 512000 bytes, and a quarter more makes 640000.
    EXPECT_LE(*after - *before, 640000 + rounding) << "span " << span;
  }
  // The measurement left the window on the status page, while "Hide tab" belongs to the limiter
  // page.
  ASSERT_TRUE(select_tab(window, "Speed Limiter")) << last_seen();

  // "Hide tab" returns to the status page and leaves two tabs; the strip's menu brings it back.
  ASSERT_TRUE(click_in(window, kBigTitle, named("Hide tab")));
  EXPECT_TRUE(progress_dump(kBigTitle, [](const Json& w) {
    return count_role(w, "tab") == 2 && !labelled_role(w, "Speed Limiter", "tab");
  })) << last_seen();
  // Button 3 is a right click, made on the tab strip to open its menu.
  ASSERT_TRUE(click_in(window, kBigTitle, named("Download status"), 3));
  // The menu is an X window of its own, so its id is needed to click inside it.
  const std::string menu =
      session_->find_window({"--onlyvisible", "--name", "^skerrydownloadmanager menu 0$"});
  ASSERT_FALSE(menu.empty()) << last_seen();
  EXPECT_TRUE(session_->wait_dump([&](const Json& d) {
    for (const Json& w : d["windows"])
      if (const Json* entry = labelled_role(w, "Show hidden tabs", "menu item")) {
        // The click is made from within the wait, on the dump that first shows the entry.
        // Returning true right after it ends the wait, so the entry is clicked once.
        click(menu, *entry);
        return true;
      }
    return false;
  })) << last_seen();
  EXPECT_TRUE(progress_dump(kBigTitle, [](const Json& w) { return count_role(w, "tab") == 3; }))
      << last_seen();
  close();
}

TEST_F(ProgressWindow, ALimitTypedBeforePauseIsKeptAndTheDownloadPauses) {
  jvr_test::HttpServer server;
  server.on_file("/big.bin", paced(kBigDownload, 64u << 10));
  start(Json{{"start_immediately", false}});
  const std::string window = forward_big(server.url("/big.bin"));
  ASSERT_FALSE(window.empty()) << "no progress window\n" << last_seen() << log();
  ASSERT_TRUE(select_tab(window, "Speed Limiter")) << last_seen();
  ASSERT_TRUE(click_in(window, kBigTitle, [](const Json& n) {
    return n["role"] == "check box" &&
           n["label"] == "Remember Speed Limiter settings for this file on download stop/resume";
  }));
  ASSERT_TRUE(click_in(window, kBigTitle, [](const Json& n) {
    return n["role"] == "check box" && n["label"] == "Use Speed Limiter";
  }));
  ASSERT_TRUE(focus_field(window, [](const Json& n) {
    return n["role"] == "text input" && n["enabled"] == true;
  })) << last_seen();
  key("ctrl+a");
  type("60");
  // Typing and drawing take time, so the test waits until the field shows the full number before
  // it clicks Pause.
  ASSERT_TRUE(progress_dump(kBigTitle, [](const Json& w) {
    return GuiSession::node(
        w, [](const Json& n) { return n["role"] == "text input" && n["value"] == "60"; });
  })) << last_seen();
  // The field still has the focus when Pause takes the click.
  ASSERT_TRUE(click_in(window, kBigTitle, named("Pause")));
  // Limit and status are taken from one reading of the file, so both must hold in the same saved
  // state. No Return was pressed, so leaving the field has to store 60 * 1024 = 61440.
  ASSERT_TRUE(jvr_test::until([&] {
    const Json item = saved_item(0);
    return item.value("own_limit", Json()) == 61440 && item.value("status", "") == "Stopped";
  })) << saved_item(0).dump()
      << log();
  close();
}

TEST_F(ProgressWindow, ARenameTypedInTheWindowNamesTheFinishedFile) {
  // Two connections at 64 KiB/s each: long enough to type, short enough to wait for.
  constexpr std::uint64_t kSmall = 6ull << 20;
  jvr_test::HttpServer server;
  server.on_file("/big.bin", paced(kSmall, 64u << 10));
  // Two connections at 64 KiB/s bring 128 KiB/s, so the 6 MiB take about 48 s. The rename must be
  // typed and saved within that time.
  start(Json{{"start_immediately", false}, {"show_complete", true}, {"max_connections", 2}});
  const std::string window = forward_big(server.url("/big.bin"), "6.00  MB");
  ASSERT_FALSE(window.empty()) << "no progress window\n" << last_seen() << log();
  // The role is part of the test because other nodes could carry the label "Rename" as well.
  auto field = [](const Json& n) { return n["role"] == "text input" && n["label"] == "Rename"; };

  // A name ending in a dot: the field says why, and Confirm stays off.
  ASSERT_TRUE(focus_field(window, field)) << last_seen();
  type("bad.");
  // The reason shows while the field has the focus, wherever the pointer is.
  session_->tool("xdotool", {"mousemove", "1", "1"});
  // The button state and the reason must be in the same dump. The tooltip is read from the window
  // and not from the field's node.
  EXPECT_TRUE(progress_dump(kBigTitle, [](const Json& w) {
    const Json* confirm = labelled_role(w, "Confirm", "button");
    return confirm && (*confirm)["enabled"] == false &&
           w.value("tooltip", Json()) == "A file name cannot end with a dot";
  })) << last_seen();

  // A good name is kept after a few idle seconds.
  key("ctrl+a");
  type("new.bin");
  // Confirm is not pressed here; the name has to reach the list file while the download still
  // runs, under a key of its own.
  ASSERT_TRUE(jvr_test::until([&] {
    return saved_item(0).value("rename_on_complete", Json()) == "new.bin";
  })) << saved_item(0).dump();

  // At the end the window closes by itself, the file takes the name and the server is known.
  ASSERT_TRUE(
      jvr_test::until([&] { return saved_item(0).value("status", "") == "Complete"; }, 300s))
      << saved_item(0).dump() << log();
  // The title pattern covers any percentage, so this holds only when the window is gone, not when
  // it merely reaches 100%.
  EXPECT_TRUE(session_->wait_dump([](const Json& d) { return !progress_of(d, kBigTitle); }))
      << last_seen();
  // With "Show download complete dialog" ticked, the notice takes over.
  EXPECT_TRUE(session_->wait_dump([](const Json& d) {
    return GuiSession::window(d, "Download complete") != nullptr;
  })) << last_seen();
  // Polled separately from the status, so the file may take its new name a little after the list
  // says "Complete".
  EXPECT_TRUE(jvr_test::until([&] { return fs::exists(downloads() / "new.bin"); }))
      << saved_item(0).dump();
  const Json seen = saved_item(0).value("server", Json());
  ASSERT_TRUE(seen.is_object()) << saved_item(0).dump();
  // Exactly the four fields checked below; a field added to the record must be added here too.
  EXPECT_EQ(seen.size(), 4u);
  EXPECT_EQ(seen["ip"], "127.0.0.1");
  // The round trip varies from run to run, so only its type is checked: a whole number that is not
  // negative.
  EXPECT_TRUE(seen["rtt_ms"].is_number_unsigned()) << seen.dump();
  EXPECT_EQ(seen["proxied"], false);
  EXPECT_TRUE(seen["cdn"].is_null());
  close();
}

TEST_F(ProgressWindow, EscapeClosesTheWindowAndAMinimizeHidesItOffScreen) {
  jvr_test::HttpServer server;
  server.on_file("/big.bin", paced(kBigDownload, 64u << 10));
  // JVR_OFFSCREEN reaches the program through the extra variables, which start() merges with those
  // of env().
  start(Json{{"start_immediately", false}, {"minimize_to_tray", true}}, Json::array(),
        {{"JVR_OFFSCREEN", "1"}});
  std::string window = forward_big(server.url("/big.bin"));
  ASSERT_FALSE(window.empty()) << "no progress window\n" << last_seen() << log();

  // Minimized in the off-screen mode, it hides: gone from the screen, the download running.
  session_->tool("xdotool", {"windowminimize", window});
  EXPECT_TRUE(session_->wait_dump([](const Json& d) { return !progress_of(d, kBigTitle); }))
      << last_seen();
  // Asked for by name, it comes back on the named tab.
  second_start_with({"/show", "progress:limit"});
  // The id is looked up again, as nothing here guarantees that the window keeps its old one after
  // being hidden.
  window = session_->find_window({"--onlyvisible", "--name", "^[0-9]+% big\\.bin$"});
  ASSERT_FALSE(window.empty()) << last_seen();
  EXPECT_TRUE(progress_dump(kBigTitle, [](const Json& w) {
    const Json* tab = labelled_role(w, "Speed Limiter", "tab");
    return tab && (*tab)["selected"] == true;
  })) << last_seen();

  // Escape closes it, and the download goes on.
  session_->tool("xdotool", {"windowactivate", "--sync", window});
  key("Escape");
  EXPECT_TRUE(session_->wait_dump([](const Json& d) { return !progress_of(d, kBigTitle); }))
      << last_seen();
  // The progress window is closed by now, so progress is read from the main list.
  const auto before = list_share();
  ASSERT_TRUE(before) << last_seen();
  // An empty optional compares as less than any value, so a reading that fails does not pass for
  // progress.
  EXPECT_TRUE(jvr_test::until([&] { return list_share() > before; })) << log();
  EXPECT_EQ(saved_item(0).value("status", ""), "Downloading");
  close();
}

// Closed by Cancel, which stops its download, a window forgets its place: the next one is placed
// afresh over the main window, which has moved meanwhile.
TEST_F(ProgressWindow, CancelStopsTheDownloadAndTheNextWindowIsPlacedAfresh) {
  jvr_test::HttpServer server;
  server.on_file("/big.bin", paced(kBigDownload, 64u << 10));
  start(Json{{"start_immediately", false}});
  std::string window = forward_big(server.url("/big.bin"));
  ASSERT_FALSE(window.empty()) << "no progress window\n" << last_seen() << log();
  const auto cancel = [](const Json& n) { return n["role"] == "button" && n["label"] == "Cancel"; };
  // Wait for the drawn button before taking the corner, which is the reference for the placement
  // check at the end.
  ASSERT_TRUE(progress_dump(kBigTitle, [&](const Json& w) { return GuiSession::node(w, cancel); }))
      << last_seen();
  const auto first = corner(window);

  // A loaded window manager may swallow a click while it activates the window: click again.
  bool gone = false;
  for (int attempt = 0; attempt < 5 && !gone; ++attempt) {
    session_->tool("xdotool", {"windowactivate", "--sync", window});
    // False means that no window with the button showed up in time, which is what an earlier click
    // that worked late leads to.
    if (!click_in(window, kBigTitle, cancel)) break;  // gone meanwhile
    gone = session_->wait_dump([](const Json& d) { return !progress_of(d, kBigTitle); }, 15s)
               .has_value();
  }
  // If the loop ended without seeing the window go, one more wait with the default limit decides.
  ASSERT_TRUE(gone || session_->wait_dump([](const Json& d) { return !progress_of(d, kBigTitle); }))
      << last_seen();
  ASSERT_TRUE(jvr_test::until([&] { return saved_item(0).value("status", "") == "Stopped"; }))
      << saved_list().dump();

  // Kept from before the move, since the placement check needs the distance the main window has
  // really covered.
  const auto main_at = corner(main_);
  const std::pair main_moved{main_at.first + 120, main_at.second + 90};
  session_->tool("xdotool", {"windowmove", main_, std::to_string(main_moved.first),
                             std::to_string(main_moved.second)});
  ASSERT_TRUE(comes_near(main_, main_moved)) << corner(main_).first << "," << corner(main_).second;
  // The download is stopped, so its progress window is opened again from its row in the moved main
  // window.
  ASSERT_TRUE(open_row("big.bin"));
  window = session_->find_window({"--onlyvisible", "--name", "^[0-9]+% big\\.bin$"});
  ASSERT_FALSE(window.empty()) << last_seen();
  // The main window may settle some pixels off the place asked for, so its real corner is read
  // again. If it went from 20,20 to 140,110 and the first progress window stood at 200,150, the
  // new one is expected near 320,240.
  const auto [x, y] = corner(main_);
  EXPECT_TRUE(
      comes_near(window, {first.first + x - main_at.first, first.second + y - main_at.second}))
      << corner(window).first << "," << corner(window).second;
  close();
}

}  // namespace

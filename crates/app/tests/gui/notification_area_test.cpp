// The notification area of the real program under Xvfb, openbox and trayer: the icon in the
// tray, its left click and menu, close and minimize to the tray, the rescue when the tray goes,
// the show/hide hot key and the start with the session.
#include <gtest/gtest.h>
#include <signal.h>

#include <array>
#include <functional>
#include <regex>
#include <thread>

#include "jvr_test/http_server.hpp"
#include "program_fixture.hpp"

namespace {

using namespace program_test;

using program_test::kMenu0;
using program_test::kMenu1;
const std::string kTooltip = "skerrydownloadmanager tray tooltip";
// The X tray icon's own window.
const std::string kIconName = "^Skerry Download Manager$";

std::string first_line(const std::string& s) {
  return s.substr(0, s.find('\n'));
}

class TrayTest : public ProgramTest {
 protected:
  void SetUp() override {
    if (jvr_test::find_tool("trayer").empty()) GTEST_SKIP() << "trayer is not installed";
  }
  void TearDown() override {
    program_.reset();
    trayer_.reset();
  }
  void start_trayer(const std::string& edge = "top") {
    trayer_ = std::make_unique<jvr_test::Child>(
        jvr_test::find_tool("trayer"),
        std::vector<std::string>{"--edge", edge, "--align", "right", "--widthtype", "request",
                                 "--height", "24", "--SetPartialStrut", "true"},
        jvr_test::Child::Options{.env = {{"DISPLAY", session_->display()}}});
  }
  // The program with the tray up, once its icon sits in the tray.
  void start_in_tray(Json settings, const std::vector<std::string>& args = {},
                     Json rows = Json::array(), const std::string& edge = "top",
                     Json extra = Json::object()) {
    start_trayer(edge);
    write_list(std::move(settings), std::move(rows), std::move(extra));
    program_ = session_->start(JVR_APP_PROGRAM, args, env());
    ASSERT_TRUE(log_has("tray icon: placed true, held by the shell true")) << log();
    icon_ = session_->find_window({"--name", kIconName});
    ASSERT_FALSE(icon_.empty());
    if (args.empty()) {
      window_ = session_->find_window({"--onlyvisible", "--name", "^" + kTitle + "$"});
      ASSERT_FALSE(window_.empty());
    }
  }
  bool shown() {
    return !first_line(session_->tool("xdotool",
                                      {"search", "--onlyvisible", "--name", "^" + kTitle + "$"}))
                .empty();
  }
  bool becomes_shown(bool wanted) {
    return jvr_test::until([&] { return shown() == wanted; });
  }
  void click_icon(int button) {
    session_->tool("xdotool",
                   {"mousemove", "--window", icon_, "4", "4", "click", std::to_string(button)});
  }
  // "Open Skerry Download Manager" of the icon's menu.
  void open_from_menu() {
    click_icon(3);
    const std::string menu = session_->find_window({"--onlyvisible", "--name", "^" + kMenu0 + "$"});
    ASSERT_FALSE(menu.empty()) << log();
    ASSERT_TRUE(click_node(
        kMenu0, menu, [](const Json& n) { return n["label"] == "Open Skerry Download Manager"; }));
  }
  std::string wm_state(const std::string& window) {
    return session_->tool("xprop", {"-id", window, "WM_STATE"});
  }
  Json saved_settings() const {
    const Json list = Json::parse(read_or_empty(data() / "downloads.json"), nullptr, false);
    return list.is_object() ? list.value("settings", Json::object()) : Json::object();
  }

  std::unique_ptr<jvr_test::Child> trayer_;
  std::string icon_;
};

TEST_F(TrayTest, TheIconSitsInTheTrayAndALeftClickHidesAndShowsTheWindow) {
  start_in_tray({{"show_progress", false}});
  EXPECT_TRUE(log_has("tray icon shown"));
  // trayer holds the icon's window.
  const std::string tree = session_->tool("xwininfo", {"-root", "-tree"});
  EXPECT_NE(tree.find("\"Skerry Download Manager\""), std::string::npos) << tree;

  ASSERT_FALSE(focused_window(kTitle).empty());
  click_icon(1);
  EXPECT_TRUE(becomes_shown(false)) << log();
  EXPECT_TRUE(log_has("tray: Toggle"));
  click_icon(1);
  EXPECT_TRUE(becomes_shown(true)) << log();

  // Behind another program's window and without the focus, a click brings it forward.
  const Geometry g = geometry(window_);
  jvr_test::Child clock(
      "/usr/bin/xclock",
      {"-geometry", "300x300+" + std::to_string(g.x + 40) + "+" + std::to_string(g.y + 40)},
      jvr_test::Child::Options{.env = {{"DISPLAY", session_->display()}}});
  const std::string clock_window = session_->find_window({"--onlyvisible", "--class", "XClock"});
  ASSERT_FALSE(clock_window.empty());
  // The clock takes no focus of the window manager's: it is given the keyboard directly.
  session_->tool("xdotool", {"windowraise", clock_window});
  session_->tool("xdotool", {"windowfocus", "--sync", clock_window});
  ASSERT_TRUE(dump_of(kTitle, [](const Json& w) { return w["focused"] == false; }));
  // A focus lost less than half a second before the click counts as taken by the click itself.
  std::this_thread::sleep_for(1s);
  click_icon(1);
  EXPECT_TRUE(dump_of(kTitle, [](const Json& w) { return w["focused"] == true; })) << log();
  EXPECT_TRUE(shown());
}

TEST_F(TrayTest, ThePointerOnTheIconShowsTheTooltipPopup) {
  start_in_tray({{"show_progress", false}});
  session_->tool("xdotool", {"mousemove", "--window", icon_, "4", "4"});
  const std::string tip = session_->find_window({"--onlyvisible", "--name", "^" + kTooltip + "$"});
  ASSERT_FALSE(tip.empty()) << log();
  ASSERT_TRUE(dump_of(kTooltip, [](const Json& w) { return labelled(w, kTitle); }));
  // The popup takes the width of its text once that is measured.
  ASSERT_TRUE(jvr_test::until([&] { return geometry(tip).width > 100; })) << geometry(tip).width;
  const fs::path actual = session_->dir() / "tooltip.png";
  const fs::path ref = fs::path(GUI_REFS) / "tray-tooltip.png";
  ::testing::AssertionResult last = ::testing::AssertionFailure();
  // The text may still be loading its fonts: the shot settles on the reference.
  jvr_test::until([&] {
    session_->tool("import", {"-window", tip, actual.string()});
    last = jvr_test::matches_reference(actual, ref, fs::path(GUI_KEEP));
    return bool(last);
  });
  EXPECT_TRUE(last) << session_->tool("xwininfo", {"-id", tip});
}

// The screen less the panels, as the window manager publishes it: left, top, right, bottom.
std::array<int, 4> work_area_of(GuiSession& session) {
  const std::string out = session.tool("xprop", {"-root", "_NET_WORKAREA"});
  std::array<int, 4> area{-1, -1, -1, -1};
  std::smatch m;
  if (std::regex_search(out, m, std::regex("= (\\d+), (\\d+), (\\d+), (\\d+)")))
    area = {std::stoi(m[1]), std::stoi(m[2]), std::stoi(m[1]) + std::stoi(m[3]),
            std::stoi(m[2]) + std::stoi(m[4])};
  return area;
}

// Wherever the panel stands, the tooltip shows whole inside the work area, never under the
// panel or below the screen.
TEST_F(TrayTest, TheTooltipStaysInsideTheWorkAreaWhereverThePanelStands) {
  const std::string root = session_->tool("xwininfo", {"-root"});
  std::smatch m;
  ASSERT_TRUE(std::regex_search(root, m, std::regex("Height:\\s+(\\d+)"))) << root;
  const int screen = std::stoi(m[1]);
  for (const std::string edge : {"top", "bottom"}) {
    SCOPED_TRACE(edge);
    start_in_tray({{"show_progress", false}}, {}, Json::array(), edge);
    std::array<int, 4> area{};
    // The panel's strut reaches the work area once the window manager read it.
    ASSERT_TRUE(jvr_test::until([&] {
      area = work_area_of(*session_);
      return edge == "top" ? area[1] >= 24 : area[3] > 0 && area[3] <= screen - 24;
    })) << session_->tool("xprop", {"-root", "_NET_WORKAREA"});
    session_->tool("xdotool", {"mousemove", "--window", icon_, "4", "4"});
    const std::string tip =
        session_->find_window({"--onlyvisible", "--name", "^" + kTooltip + "$"});
    ASSERT_FALSE(tip.empty()) << log();
    ASSERT_TRUE(jvr_test::until([&] { return geometry(tip).width > 100; }));
    const Geometry g = geometry(tip);
    EXPECT_GE(g.x, area[0]);
    EXPECT_GE(g.y, area[1]);
    EXPECT_LE(g.x + g.width, area[2]);
    EXPECT_LE(g.y + g.height, area[3]) << "tooltip at y " << g.y;
    session_->tool("xdotool", {"mousemove", "0", "500"});
    program_.reset();
    trayer_.reset();
    ASSERT_TRUE(jvr_test::until([&] {
      const std::array<int, 4> whole = work_area_of(*session_);
      return whole[1] == 0 && whole[3] == screen;
    }));
  }
}

TEST_F(TrayTest, TheRightClickMenuHoldsTheEntriesAndTurnOnSavesTheLimiter) {
  start_in_tray({{"show_progress", false}, {"speed_limit_on", false}});
  click_icon(3);
  const auto top = dump_of(kMenu0, [](const Json& w) {
    return GuiSession::node(w, [](const Json& n) { return n["label"] == "Exit"; }) != nullptr;
  });
  ASSERT_TRUE(top) << log();
  std::vector<std::string> labels;
  std::function<void(const Json&)> collect = [&](const Json& nodes) {
    for (const Json& n : nodes) {
      if (n["role"] == "menu item") labels.push_back(n["label"]);
      collect(n["children"]);
    }
  };
  collect((*GuiSession::window(*top, kMenu0))["nodes"]);
  EXPECT_EQ(labels, (std::vector<std::string>{
                        "Open Skerry Download Manager", "Add new download", "Add batch download",
                        "Add batch download from clipboard", "Downloads in progress",
                        "Speed Limiter", "Scheduler", "Start main download queue",
                        "Stop main download queue", "Options", "Exit"}));

  const std::string menu = session_->find_window({"--onlyvisible", "--name", "^" + kMenu0 + "$"});
  ASSERT_FALSE(menu.empty());
  ASSERT_TRUE(
      click_node(kMenu0, menu, [](const Json& n) { return n["label"] == "Speed Limiter"; }));
  const std::string sub = session_->find_window({"--onlyvisible", "--name", "^" + kMenu1 + "$"});
  ASSERT_FALSE(sub.empty());
  ASSERT_TRUE(click_node(kMenu1, sub, [](const Json& n) { return n["label"] == "Turn on"; }));
  EXPECT_TRUE(log_has("tray: LimiterOn")) << log();
  EXPECT_TRUE(jvr_test::until([&] { return saved_settings().value("speed_limit_on", false); }))
      << read_or_empty(data() / "downloads.json");
}

TEST_F(TrayTest, CloseHidesToTheTrayAndTheWindowComesBackMinimizedWhenTheTrayGoes) {
  start_in_tray({{"show_progress", false}, {"close_to_tray", true}});
  session_->tool("wmctrl", {"-i", "-c", window_});
  EXPECT_TRUE(log_has("close: hidden to the notification area (tray icon: There)")) << log();
  EXPECT_TRUE(becomes_shown(false));
  trayer_.reset();
  EXPECT_TRUE(
      log_has("hidden, and the shell has no tray icon of JVR's: back in the taskbar, minimized"))
      << log();
  EXPECT_TRUE(jvr_test::until([&] {
    return wm_state(window_).find("Iconic") != std::string::npos;
  })) << wm_state(window_);
}

// A window that another X client destroys (a window manager, a session that ends) is let go:
// a terminate signal then still ends the program, with its list saved, and that is no close
// into the notification area.
TEST_F(TrayTest, AWindowDestroyedFromOutsideLetsTheProgramEnd) {
  using program_test::kOptions;
  start_in_tray({{"show_progress", false}, {"close_to_tray", true}});
  second_start_with({"/show", "options:connection"});
  const std::string options = focused_window(kOptions);
  ASSERT_FALSE(options.empty()) << log();
  session_->tool("xdotool", {"windowclose", options});
  EXPECT_TRUE(window_gone(kOptions)) << read_or_empty(session_->dump_path());
  program_->kill(SIGTERM);
  EXPECT_EQ(program_->wait(60s), 0) << log();
  const Json list = Json::parse(read_or_empty(data() / "downloads.json"), nullptr, false);
  ASSERT_TRUE(list.is_object()) << read_or_empty(data() / "downloads.json");
  EXPECT_EQ(list["settings"].value("close_to_tray", false), true) << list.dump();
  EXPECT_EQ(log().find("close: hidden to the notification area"), std::string::npos) << log();
}

// The main window that another X client destroyed is made again, with its list, when the user
// asks for it: by the tray menu's Open and by a second start.
TEST_F(TrayTest, ADestroyedMainWindowIsMadeAgainWithItsList) {
  start_in_tray({{"show_progress", false}, {"close_to_tray", true}}, {},
                Json::array({stored_row(3, "kept.bin", downloads())}));
  const auto listed = [](const Json& w) {
    return GuiSession::node(w, [](const Json& n) {
             return n["role"] == "list box option" && n["label"].is_string() &&
                    n["label"].get<std::string>().starts_with("kept.bin, ");
           }) != nullptr;
  };
  ASSERT_TRUE(dump_of(kTitle, listed)) << read_or_empty(session_->dump_path());
  struct Case {
    const char* asks;
    std::function<void()> ask;
  };
  const Case cases[] = {
      {"the tray menu's Open", [&] { open_from_menu(); }},
      {"a second start", [&] { second_start_with({}); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.asks);
    const std::string before =
        session_->find_window({"--onlyvisible", "--name", "^" + kTitle + "$"});
    ASSERT_FALSE(before.empty()) << log();
    session_->tool("xdotool", {"windowclose", before});
    ASSERT_TRUE(becomes_shown(false)) << log();
    c.ask();
    ASSERT_TRUE(becomes_shown(true)) << log();
    const std::string after =
        session_->find_window({"--onlyvisible", "--name", "^" + kTitle + "$"});
    EXPECT_NE(after, before);
    EXPECT_TRUE(dump_of(kTitle, [&](const Json& w) { return w["focused"] == true && listed(w); }))
        << read_or_empty(session_->dump_path());
  }
  EXPECT_TRUE(log_has("was destroyed by another program: made again")) << log();
}

// A main window whose connection to the X server another program closed (xkill, xdotool
// windowkill) leaves the program running: the download running goes on from its one request,
// and the window comes back with its list by each road the user has to ask for it.
TEST_F(TrayTest, AKilledWindowConnectionLeavesTheProgramRunningAndTheWindowComesBack) {
  constexpr std::uint64_t kSize = 4ull << 20;
  struct Case {
    const char* asks;
    std::function<void()> ask;
  };
  const Case cases[] = {
      {"the tray menu's Open", [&] { open_from_menu(); }},
      {"a click on the icon", [&] { click_icon(1); }},
      {"a second start", [&] { second_start_with({}); }},
      // The grab is made on its own thread: a press before it lands is pressed again.
      {"the hot key",
       [&] {
         ASSERT_TRUE(jvr_test::until([&] {
           session_->tool("xdotool", {"key", "ctrl+alt+j"});
           return jvr_test::until([&] { return shown(); }, std::chrono::seconds(2));
         }));
       }},
  };
  int n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.asks);
    program_.reset();
    trayer_.reset();
    const std::string name = "across-" + std::to_string(n++) + ".bin";
    jvr_test::HttpServer server;
    server.on_file("/" + name, jvr_test::paced(kSize, 256u << 10));
    Json row = stored_row(3, name, downloads());
    row["url"] = server.url("/" + name);
    row["size"] = kSize;
    const Json queue = {{"name", "Main download queue"},
                        {"files_at_once", 1},
                        {"items", {3}},
                        {"sync", false},
                        {"schedule",
                         {{"start_on_startup", true},
                          {"start_at", nullptr},
                          {"days", {true, true, true, true, true, true, true}}}}};
    // One connection: the download is the one request, which a restart would repeat.
    start_in_tray({{"show_progress", false},
                   {"show_complete", false},
                   {"max_connections", 1},
                   {"close_to_tray", false},
                   {"show_hide_hotkey", "Ctrl+Alt+J"}},
                  {}, Json::array({row}), "top", Json{{"queues", Json::array({queue})}});
    ASSERT_TRUE(server.wait_for_requests(1, 60s)) << log();
    const auto listed = [&](const Json& w) {
      return GuiSession::node(w, [&](const Json& node) {
               return node["role"] == "list box option" && node["label"].is_string() &&
                      node["label"].get<std::string>().starts_with(name + ", ");
             }) != nullptr;
    };
    ASSERT_TRUE(dump_of(kTitle, listed)) << read_or_empty(session_->dump_path());
    session_->tool("xdotool", {"windowkill", window_});
    ASSERT_TRUE(becomes_shown(false)) << log();
    EXPECT_TRUE(log_has("the connection to the X server was closed by another program")) << log();
    c.ask();
    ASSERT_TRUE(becomes_shown(true)) << log();
    EXPECT_TRUE(dump_of(kTitle, [&](const Json& w) { return w["focused"] == true && listed(w); }))
        << read_or_empty(session_->dump_path());
    const Json done =
        saved_row(name, [](const Json& i) { return i.value("status", "") == "Complete"; });
    ASSERT_FALSE(done.is_null()) << items().dump() << log();
    EXPECT_EQ(fs::file_size(downloads() / name), kSize);
    EXPECT_EQ(server.request_count(), 1u);
    EXPECT_FALSE(program_->wait(0s)) << log();
  }
}

// Another program closing the connection of one of the program's desktop services (xkill on
// the tray icon, xdotool windowkill on the drop target's window) ends nothing: the service comes
// back on a connection of its own, and the main window's stays as it was.
TEST_F(TrayTest, AKilledServiceConnectionLeavesTheProgramRunningAndTheServiceComesBack) {
  start_in_tray({{"show_progress", false}, {"close_to_tray", false}});
  // The window the drop target's proxy is, as the main window names it to drag sources.
  const auto proxy = [&]() -> std::string {
    const std::string out = session_->tool("xprop", {"-id", window_, "XdndProxy"});
    const auto at = out.find("# ");
    return at == std::string::npos ? "" : first_line(out.substr(at + 2));
  };
  const auto exists = [&](const std::string& w) {
    return session_->tool("xwininfo", {"-id", w}).find("Map State") != std::string::npos;
  };
  // The server destroys a killed client's windows at once, and may give the client after it
  // the same ids: a window there again is a new one.
  struct Case {
    const char* service;
    std::function<std::string()> window;
    std::function<bool()> back;
  };
  const Case cases[] = {
      {"the tray icon", [&] { return icon_; },
       [&] {
         icon_ = session_->find_window({"--name", kIconName}, 1s);
         return !icon_.empty() && log().find(
                                      "tray icon: its connection to the X server was "
                                      "closed") != std::string::npos;
       }},
      {"the drop target", proxy,
       [&] {
         const std::string now = proxy();
         return !now.empty() && exists(now);
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.service);
    const std::string killed = c.window();
    ASSERT_FALSE(killed.empty()) << log();
    session_->tool("xdotool", {"windowkill", killed});
    ASSERT_TRUE(jvr_test::until([&] { return c.back(); }))
        << "killed " << killed
        << "; named now: " << session_->tool("xdotool", {"search", "--name", kIconName})
        << "; proxy now: " << proxy() << "\n"
        << log();
    EXPECT_FALSE(program_->wait(0s)) << log();
    EXPECT_TRUE(shown());
  }
  // The new icon is held by the tray and answers a click.
  ASSERT_TRUE(jvr_test::until([&] {
    const std::string l = log();
    const auto closed = l.find("tray icon: its connection to the X server was closed");
    const auto placed = l.rfind("tray icon: placed true, held by the shell true");
    return closed != std::string::npos && placed != std::string::npos && placed > closed;
  })) << log();
  click_icon(1);
  EXPECT_TRUE(becomes_shown(false)) << log();
  click_icon(1);
  EXPECT_TRUE(becomes_shown(true)) << log();
}

TEST_F(TrayTest, WithoutCloseToTrayCloseQuits) {
  start_in_tray({{"show_progress", false}, {"close_to_tray", false}});
  session_->tool("wmctrl", {"-i", "-c", window_});
  EXPECT_EQ(program_->wait(60s), 0) << log();
  EXPECT_NE(log().find("close: quitting"), std::string::npos) << log();
}

TEST_F(TrayTest, MinimizeToTrayHidesTheWindow) {
  start_in_tray({{"show_progress", false}, {"minimize_to_tray", true}});
  session_->tool("xdotool", {"windowminimize", window_});
  EXPECT_TRUE(log_has("minimized to the notification area")) << log();
  EXPECT_TRUE(becomes_shown(false));
  click_icon(1);
  EXPECT_TRUE(becomes_shown(true)) << log();
}

TEST_F(TrayTest, TheHotKeyHidesAndShowsTheWindow) {
  start_in_tray({{"show_progress", false}, {"show_hide_hotkey", "Ctrl+Alt+J"}});
  ASSERT_FALSE(focused_window(kTitle).empty());
  // The grab is made on its own thread: a press before it lands goes to the window instead.
  ASSERT_TRUE(jvr_test::until([&] {
    session_->tool("xdotool", {"key", "ctrl+alt+j"});
    return jvr_test::until([&] { return !shown(); }, std::chrono::seconds(2));
  })) << log();
  session_->tool("xdotool", {"key", "ctrl+alt+j"});
  EXPECT_TRUE(becomes_shown(true)) << log();
}

TEST_F(TrayTest, AStartWithTheSessionOpensHiddenInTheTray) {
  start_in_tray({{"show_progress", false}}, {"/startup"});
  EXPECT_TRUE(log_has("started with the session: in the notification area")) << log();
  EXPECT_FALSE(shown());
  click_icon(1);
  EXPECT_TRUE(becomes_shown(true)) << log();
}

TEST_F(TrayTest, TheOffScreenModeMakesNoIcon) {
  start_trayer();
  write_list({{"show_progress", false}, {"show_hide_hotkey", "Ctrl+Alt+J"}});
  auto with = env();
  with["JVR_OFFSCREEN"] = "1";
  program_ = session_->start(JVR_APP_PROGRAM, {}, with);
  ASSERT_TRUE(log_has("first frame drawn, ")) << log();
  const std::string grabbed = session_->tool("xdotool", {"search", "--name", kIconName});
  EXPECT_TRUE(first_line(grabbed).empty()) << grabbed;
  EXPECT_EQ(log().find("tray icon shown"), std::string::npos) << log();
}

}  // namespace

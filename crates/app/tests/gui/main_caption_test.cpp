// The main window's drawn title bar in the real program under Xvfb and openbox: the theme's
// bar in place of the window manager's frame, its picture, a double click on it and its Close.
#include <gtest/gtest.h>
#include <signal.h>

#include <fstream>
#include <functional>
#include <nlohmann/json.hpp>
#include <regex>
#include <sstream>
#include <string>
#include <thread>

#include "jvr_test/gui_session.hpp"
#include "jvr_test/temp_dir.hpp"
#include "titles.hpp"

namespace {

namespace fs = std::filesystem;
using jvr_test::GuiSession;
using Json = GuiSession::Json;
using namespace std::chrono_literals;

using program_test::kTitle;
constexpr int kWidth = 900;

using jvr_test::read_or_empty;

using jvr_test::until;

class MainCaption : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { session_ = new GuiSession(); }
  static void TearDownTestSuite() {
    delete session_;
    session_ = nullptr;
  }

  fs::path data() const { return home_ / "data"; }

  // Starts the program with the theme, drawn active whatever the window manager focused, and
  // waits until its bar is laid out: the window menu's box at the bar's start.
  void start(const std::string& theme) {
    fs::create_directories(data());
    const Json settings{{"window", {20, 20, kWidth, 560}}, {"language", "en"},
                        {"language_asked", true},          {"helpers_asked", true},
                        {"extension_never_ask", true},     {"theme", theme},
                        {"close_to_tray", false}};
    std::ofstream(data() / "downloads.json") << Json{
        {"version", 2},
        {"next_id", 1},
        {"items", Json::array()},
        {"settings", settings}}.dump();
    program_ = session_->start(JVR_APP_PROGRAM, {},
                               {{"HOME", home_.path().string()},
                                {"XDG_CONFIG_HOME", (home_ / "config").string()},
                                {"XDG_DATA_HOME", (home_ / "share").string()},
                                {"JVR_DATA_DIR", data().string()},
                                {"JVR_KEYCHAIN_SERVICE", "JVR-test-main-caption"},
                                {"JVR_TEST_ACTIVE", "1"}});
    window_ = session_->find_window({"--onlyvisible", "--name", "^" + kTitle + "$"});
    ASSERT_FALSE(window_.empty()) << "no window titled " << kTitle;
    ASSERT_TRUE(session_->wait_dump([](const Json& d) {
      const Json* w = GuiSession::window(d, kTitle);
      return w && GuiSession::node(*w, [](const Json& n) {
               return n["label"] == "Window menu" && n["rect"] == Json::array({0, 0, 32, 32});
             });
    })) << "the bar was never laid out";
  }
  std::string prop(const std::string& name) {
    return session_->tool("xprop", {"-id", window_, name});
  }
  int width() {
    std::smatch m;
    const std::string info = session_->tool("xwininfo", {"-id", window_});
    static const std::regex re(R"(Width:\s+(\d+))");
    return std::regex_search(info, m, re) ? std::stoi(m[1]) : -1;
  }
  void click(int x, int y, int times) {
    session_->tool("xdotool",
                   {"mousemove", "--window", window_, std::to_string(x), std::to_string(y), "click",
                    "--repeat", std::to_string(times), "--delay", "80", "1"});
  }

  // The number of the last frame the program drew.
  long frame() {
    const auto dump = session_->wait_dump([](const Json& d) { return d.contains("frame"); });
    return dump ? (*dump)["frame"].get<long>() : -1;
  }

  static GuiSession* session_;
  jvr_test::TempDir home_;
  std::unique_ptr<jvr_test::Child> program_;
  std::string window_;
};

GuiSession* MainCaption::session_ = nullptr;

TEST_F(MainCaption, LunaDrawsItsBarInPlaceOfTheWindowManagersFrame) {
  start("luna");
  // _MOTIF_WM_HINTS: flags 2 (decorations given), decorations 0.
  EXPECT_TRUE(until([&] {
    return prop("_MOTIF_WM_HINTS").find("= 0x2, 0x0") != std::string::npos;
  })) << prop("_MOTIF_WM_HINTS");
  ASSERT_TRUE(session_->wait_dump([](const Json& d) {
    const Json* w = GuiSession::window(d, kTitle);
    return w &&
           GuiSession::node(*w, [](const Json& n) { return n["label"] == "No downloads yet"; });
  })) << "the window's texts never showed";
  EXPECT_TRUE(jvr_test::settles_on_reference(session_->shot_path(),
                                             fs::path(MAIN_REFS) / "main-caption-luna.png",
                                             fs::path(MAIN_KEEP), std::chrono::seconds(90)));
  program_->kill(SIGTERM);
  EXPECT_EQ(program_->wait(60s), 0);
}

TEST_F(MainCaption, ADoubleClickOnTheBarMaximizesAndCloseEndsTheProgram) {
  start("luna");
  click(400, 16, 2);
  EXPECT_TRUE(until([&] {
    return prop("_NET_WM_STATE").find("_NET_WM_STATE_MAXIMIZED_VERT") != std::string::npos;
  })) << prop("_NET_WM_STATE");
  // The bar follows the new width before its Close is clicked: 23 points ending 5 before the
  // right edge.
  const int w = width();
  ASSERT_GT(w, kWidth);
  ASSERT_TRUE(until([&] {
    const auto shot = jvr_test::read_png(session_->shot_path());
    return shot && int(shot->width) == w;
  })) << "no frame drawn at the maximized width";
  click(w - 5 - 12, 16, 1);
  EXPECT_EQ(program_->wait(60s), 0) << read_or_empty(data() / "logs" / "jvr.log");
  const Json list = Json::parse(read_or_empty(data() / "downloads.json"), nullptr, false);
  ASSERT_TRUE(list.is_object()) << "the list file is not readable";
  EXPECT_EQ(list["settings"]["theme"], "luna");
}

// A busy program reads a press after its button is up. A move handed to the window manager then
// would wait for the next release and take the next click: the press stays the program's.
TEST_F(MainCaption, APressReadAfterItsReleaseLeavesTheNextClicksToTheWindow) {
  start("luna");
  ASSERT_EQ(::kill(program_->pid(), SIGSTOP), 0);
  const long stopped_at = frame();
  click(400, 16, 1);
  ASSERT_EQ(::kill(program_->pid(), SIGCONT), 0);
  ASSERT_TRUE(until([&] { return frame() > stopped_at + 1; })) << "no frame after the press";
  click(400, 16, 2);
  EXPECT_TRUE(until([&] {
    return prop("_NET_WM_STATE").find("_NET_WM_STATE_MAXIMIZED_VERT") != std::string::npos;
  })) << prop("_NET_WM_STATE");
  program_->kill(SIGTERM);
  EXPECT_EQ(program_->wait(60s), 0);
}

}  // namespace

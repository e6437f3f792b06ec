// The main window of the real program under Xvfb and openbox: its title, panes and notices as
// screen readers see them, its screenshots, and what its keys and splitter leave in the list
// file.
#include <gtest/gtest.h>
#include <signal.h>

#include <fstream>
#include <functional>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <thread>

#include "jvr_test/gui_session.hpp"
#include "jvr_test/temp_dir.hpp"

namespace {

namespace fs = std::filesystem;
using jvr_test::GuiSession;
using Json = GuiSession::Json;
using namespace std::chrono_literals;

const std::string kTitle = "Skerry Download Manager 1.0.10";
// The window as the list file keeps it: x, y, width, height.
const Json kWindow = Json::array({20, 20, 900, 560});

std::string read_or_empty(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream out;
  out << in.rdbuf();
  return out.str();
}

bool until(const std::function<bool()>& done, std::chrono::seconds limit = 90s) {
  const auto end = std::chrono::steady_clock::now() + limit;
  while (!done()) {
    if (std::chrono::steady_clock::now() > end) return false;
    std::this_thread::sleep_for(100ms);
  }
  return true;
}

Json item(std::uint64_t id, const std::string& name, const std::string& status,
          const std::string& category, const fs::path& folder) {
  const bool done = status == "Complete";
  return Json{{"id", id},
              {"url", "http://127.0.0.1:9/" + name},
              {"file_name", name},
              {"dest", (folder / name).string()},
              {"size", 4096},
              {"downloaded", done ? 4096 : 1024},
              {"status", status},
              {"category", category},
              {"description", ""},
              {"last_try", "Dec 10 08:05:00 2026"},
              {"error", status == "Error" ? Json("the server refused the request") : Json()},
              {"resumable", nullptr},
              {"checksum", nullptr},
              {"added", "Dec 10 08:00:00 2026"},
              {"own_limit", nullptr},
              {"video", nullptr},
              {"torrent", nullptr},
              {"log", Json::array()}};
}

class MainWindow : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { session_ = new GuiSession(); }
  static void TearDownTestSuite() {
    delete session_;
    session_ = nullptr;
  }
  void TearDown() override { program_.reset(); }

  fs::path data() const { return home_ / "data"; }
  std::string log() const { return read_or_empty(data() / "logs" / "jvr.log"); }
  bool log_has(const std::string& part) const {
    return until([&] { return log().find(part) != std::string::npos; });
  }

  void write_list(Json settings, Json items = Json::array()) {
    settings["window"] = kWindow;
    if (!settings.contains("language")) settings["language"] = "en";
    fs::create_directories(data());
    std::ofstream(data() / "downloads.json")
        << Json{{"version", 2}, {"next_id", 10}, {"items", items}, {"settings", settings}}.dump();
  }
  Json saved_settings() const {
    const Json list = Json::parse(read_or_empty(data() / "downloads.json"), nullptr, false);
    return list.is_object() ? list.value("settings", Json()) : Json();
  }

  // Starts the program with its window where the list file keeps it, found by its title and
  // given the keyboard.
  void start() {
    program_ = session_->start(JVR_APP_PROGRAM, {},
                               {{"HOME", home_.path().string()},
                                {"XDG_CONFIG_HOME", (home_ / "config").string()},
                                {"XDG_DATA_HOME", (home_ / "share").string()},
                                {"JVR_DATA_DIR", data().string()},
                                {"JVR_KEYCHAIN_SERVICE", "JVR-test-main-window"}});
    window_ = session_->tool("xdotool",
                             {"search", "--sync", "--onlyvisible", "--name", "^" + kTitle + "$"});
    window_ = window_.substr(0, window_.find('\n'));
    ASSERT_FALSE(window_.empty());
    ASSERT_TRUE(log_has("first frame drawn, ")) << log();
    session_->tool("xdotool", {"windowactivate", "--sync", window_});
    ASSERT_TRUE(dump([](const Json& w) { return w["focused"] == true; }))
        << "the window never got the focus";
  }
  // An orderly close, as from the window manager; the list is written on the way out.
  void close() {
    program_->kill(SIGTERM);
    EXPECT_EQ(program_->wait(60s), 0);
  }

  std::optional<Json> dump(const GuiSession::Predicate& pred) {
    return session_->wait_dump([&](const Json& d) {
      const Json* w = GuiSession::window(d, kTitle);
      return w && pred(*w);
    });
  }
  static const Json* labelled(const Json& w, const std::string& label) {
    return GuiSession::node(w, [&](const Json& n) { return n["label"] == label; });
  }
  static std::function<bool(const Json&)> has(std::vector<std::string> labels) {
    return [labels](const Json& w) {
      return std::ranges::all_of(labels, [&](const std::string& l) { return labelled(w, l); });
    };
  }
  static std::vector<Json> with_role(const Json& w, const std::string& role) {
    std::vector<Json> out;
    GuiSession::node(w, [&](const Json& n) {
      if (n["role"] == role) out.push_back(n);
      return false;
    });
    return out;
  }
  void key(const std::string& keys) {
    session_->tool("xdotool", {"key", "--clearmodifiers", keys});
  }
  // The screenshot matches the reference once the frame after the fonts settled is drawn.
  ::testing::AssertionResult shot_matches(const std::string& name) {
    const fs::path ref = fs::path(MAIN_REFS) / (name + ".png");
    ::testing::AssertionResult last = ::testing::AssertionFailure() << "no screenshot";
    if (std::getenv("JVR_UPDATE_REFS")) {
      // Two equal screenshots in a row stand for a settled window.
      std::string before;
      until(
          [&] {
            const std::string now = read_or_empty(session_->shot_path());
            return !now.empty() && std::exchange(before, now) == now;
          },
          30s);
    }
    until(
        [&] {
          last = jvr_test::matches_reference(session_->shot_path(), ref, fs::path(MAIN_KEEP));
          return bool(last);
        },
        60s);
    return last;
  }

  static GuiSession* session_;
  jvr_test::TempDir home_;
  std::unique_ptr<jvr_test::Child> program_;
  std::string window_;
};

GuiSession* MainWindow::session_ = nullptr;

TEST_F(MainWindow, AnEmptyListShowsItsNoticeAndTheClassicLook) {
  write_list(Json::object());
  start();
  const auto d = dump(has({"No downloads yet", "Add new download", "0 downloads", "All Downloads",
                           "Unfinished", "Finished", "Queues", "Add URL"}));
  ASSERT_TRUE(d) << "the empty window's texts never showed";
  EXPECT_TRUE(shot_matches("main-empty-classic"));
  EXPECT_NE(log().find("window opened: main"), std::string::npos) << log();
  close();
}

TEST_F(MainWindow, TreeCountsToolbarStatesAndTheTreeKeys) {
  const fs::path folder = home_ / "downloads";
  write_list(Json::object(), Json::array({item(1, "done.bin", "Complete", "Documents", folder),
                                          item(2, "stopped.bin", "Stopped", "Documents", folder),
                                          item(3, "failed.bin", "Error", "Music", folder)}));
  start();
  auto d = dump(has({"All Downloads (3)", "Unfinished (2)", "Finished (1)", "3 downloads"}));
  ASSERT_TRUE(d) << "no counts";
  const Json* w = GuiSession::window(*d, kTitle);
  const auto button = [&](const std::string& label) {
    const Json* b = labelled(*w, label);
    return b ? b->value("enabled", false) : false;
  };
  EXPECT_TRUE(button("Delete Completed"));
  EXPECT_FALSE(button("Stop All"));
  EXPECT_FALSE(button("Resume"));  // nothing selected
  EXPECT_TRUE(button("Add URL"));

  // Tab gives the tree the keyboard; Down moves to the next view, the first category.
  key("Tab");
  ASSERT_TRUE(dump([](const Json& w) {
    const Json* tree = GuiSession::node(w, [](const Json& n) { return n["role"] == "tree"; });
    return tree && (*tree)["focused"] == true;
  })) << "the tree never took the keyboard";
  key("Down");
  d = dump([](const Json& w) {
    const Json* all = labelled(w, "All Downloads (3)");
    return all && (*all)["selected"] == false && labelled(w, "0 downloads");
  });
  ASSERT_TRUE(d) << "Down kept the view";
  close();
  const Json settings = saved_settings();
  ASSERT_TRUE(settings.contains("view")) << settings.dump();
  EXPECT_EQ(settings["view"], Json({{"Cat", "General"}})) << settings.dump();
}

TEST_F(MainWindow, CtrlEqualsZoomsTo110PercentAndTheListKeepsIt) {
  write_list(Json::object());
  start();
  ASSERT_TRUE(dump(has({"No downloads yet"})));
  key("ctrl+equal");
  ASSERT_TRUE(log_has("interface size 110%")) << log();
  close();
  EXPECT_EQ(saved_settings().value("interface_size", 0), 110) << saved_settings().dump();
}

TEST_F(MainWindow, ArabicPutsTheTreeRightAndTheFirstButtonRightmost) {
  write_list(Json{{"language", "ar"}});
  start();
  const auto d = dump([](const Json& w) {
    return GuiSession::node(w, [](const Json& n) { return n["role"] == "tree"; }) != nullptr;
  });
  ASSERT_TRUE(d);
  const Json* w = GuiSession::window(*d, kTitle);
  if (labelled(*w, "Add URL")) GTEST_SKIP() << "this build has no Arabic catalog";
  const Json* tree = GuiSession::node(*w, [](const Json& n) { return n["role"] == "tree"; });
  EXPECT_GT((*tree)["rect"][0].get<float>(), 900.0F / 2) << tree->dump();
  std::vector<Json> buttons;
  for (const Json& b : with_role(*w, "button"))
    if (b["rect"][1].get<float>() < 100) buttons.push_back(b);  // the toolbar's
  ASSERT_FALSE(buttons.empty());
  // The toolbar draws Add URL first: its button lies right of every other.
  const float first = buttons.front()["rect"][2].get<float>();
  for (const Json& b : buttons)
    EXPECT_LE(b["rect"][2].get<float>(), first) << b.dump();
  EXPECT_TRUE(shot_matches("main-ar"));
  close();
}

}  // namespace

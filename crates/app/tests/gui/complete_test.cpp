// Finished downloads in the real program under Xvfb and openbox: the "Download complete"
// notice stays above without taking the focus, opens the file with the desktop's handler,
// tells a file that is gone, asks before running a program, shows the file in its folder and
// snoozes further notices.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>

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

namespace {

namespace fs = std::filesystem;
using jvr_test::GuiSession;
using Json = GuiSession::Json;
using namespace std::chrono_literals;

const std::string kTitle = "Skerry Download Manager 1.0.10";
const std::string kFileInfo = "Download File Info";
const std::string kComplete = "Download complete";

std::string read_or_empty(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream out;
  out << in.rdbuf();
  return out.str();
}

class Finished : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { session_ = new GuiSession(); }
  static void TearDownTestSuite() {
    delete session_;
    session_ = nullptr;
  }
  void SetUp() override {
    // The recording handler: every file or folder it is given is written to a line.
    const fs::path script = home_ / "rec.sh";
    jvr_test::write_file(script,
                         "#!/bin/sh\nprintf '%s\\n' \"$1\" >> '" + recorded().string() + "'\n");
    ::chmod(script.c_str(), 0755);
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
  void TearDown() override { program_.reset(); }

  fs::path data() const { return home_ / "data"; }
  fs::path downloads() const { return home_ / "Downloads"; }
  fs::path recorded() const { return home_ / "recorded.txt"; }
  std::string log() const { return read_or_empty(data() / "logs" / "jvr.log"); }
  bool log_has(const std::string& part) const {
    return jvr_test::until([&] { return log().find(part) != std::string::npos; });
  }
  std::map<std::string, std::string> env() const {
    return {{"HOME", home_.path().string()},
            {"XDG_CONFIG_HOME", (home_ / "config").string()},
            {"XDG_DATA_HOME", (home_ / "share").string()},
            {"JVR_DATA_DIR", data().string()},
            {"JVR_KEYCHAIN_SERVICE", "JVR-test-complete"}};
  }
  void start(std::map<std::string, std::string> extra = {}) {
    Json settings{{"start_immediately", false}, {"show_progress", false}};
    settings["window"] = Json::array({20, 20, 900, 560});
    settings["language"] = "en";
    settings["language_asked"] = true;
    fs::create_directories(data());
    fs::create_directories(downloads());
    Json list{{"version", 2}, {"next_id", 10}, {"items", Json::array()}, {"settings", settings}};
    std::ofstream(data() / "downloads.json") << list.dump();
    auto with = env();
    with.insert(extra.begin(), extra.end());
    program_ = session_->start(JVR_APP_PROGRAM, {}, with);
    ASSERT_TRUE(log_has("first frame drawn, ")) << log();
  }
  void close() {
    program_->kill(SIGTERM);
    EXPECT_EQ(program_->wait(60s), 0) << log();
  }
  void key(const std::string& keys) {
    session_->tool("xdotool", {"key", "--clearmodifiers", keys});
  }
  std::string window_of(const std::string& title) {
    return session_->find_window({"--onlyvisible", "--name", "^" + title + "$"});
  }
  std::optional<Json> dump_of(const std::string& title, const GuiSession::Predicate& pred) {
    return session_->wait_dump([&](const Json& d) {
      const Json* w = GuiSession::window(d, title);
      return w && pred(*w);
    });
  }
  static bool labelled(const Json& w, const std::string& label) {
    return GuiSession::node(w, [&](const Json& n) { return n["label"] == label; }) != nullptr;
  }
  bool window_gone(const std::string& title) {
    return session_->wait_dump([&](const Json& d) { return !GuiSession::window(d, title); })
        .has_value();
  }
  bool click(const std::string& title, const std::string& label) {
    const auto d = dump_of(title, [&](const Json& w) { return labelled(w, label); });
    if (!d) return false;
    const Json& r = (*GuiSession::node(*GuiSession::window(*d, title),
                                       [&](const Json& n) { return n["label"] == label; }))["rect"];
    // The toolkit takes a click once its window has the focus.
    const std::string id = window_of(title);
    session_->tool("xdotool", {"windowactivate", "--sync", id});
    if (!dump_of(title, [](const Json& w) { return w["focused"] == true; })) return false;
    session_->tool("xdotool", {"mousemove", "--window", id,
                               std::to_string(int((r[0].get<float>() + r[2].get<float>()) / 2)),
                               std::to_string(int((r[1].get<float>() + r[3].get<float>()) / 2)),
                               "click", "1"});
    return true;
  }
  std::string state_of(const std::string& window) {
    return session_->tool("xprop", {"-id", window, "_NET_WM_STATE"});
  }
  Json items() const {
    const Json list = Json::parse(read_or_empty(data() / "downloads.json"), nullptr, false);
    return list.is_object() ? list.value("items", Json::array()) : Json::array();
  }
  // Downloads the address through the file information window; the saved row once complete.
  Json download(const std::string& address, const std::string& file) {
    auto with = env();
    with["DISPLAY"] = session_->display();
    jvr_test::Child again(JVR_APP_PROGRAM, {"/d", address}, jvr_test::Child::Options{.env = with});
    EXPECT_EQ(again.wait(60s), 0) << again.read_all();
    const std::string info = window_of(kFileInfo);
    if (info.empty()) return Json();
    session_->tool("xdotool", {"windowactivate", "--sync", info});
    if (!dump_of(kFileInfo, [](const Json& w) { return w["focused"] == true; })) return Json();
    key("Return");
    Json found;
    const auto handled = [&](const fs::path& dest) {
      jvr_test::Child type("/usr/bin/xdg-mime", {"query", "filetype", dest.string()},
                           jvr_test::Child::Options{.env = env()});
      const std::string mime = type.read_all();
      type.wait(60s);
      jvr_test::Child set("/usr/bin/xdg-mime",
                          {"default", "rec.desktop", mime.substr(0, mime.find('\n'))},
                          jvr_test::Child::Options{.env = env()});
      set.wait(60s);
    };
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
  jvr_test::TempDir home_;
  std::unique_ptr<jvr_test::Child> program_;
};

GuiSession* Finished::session_ = nullptr;

jvr_test::FileResource small() {
  jvr_test::FileResource file;
  file.body = jvr_test::Body::pattern(4096);
  return file;
}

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
  ASSERT_TRUE(dump_of(kComplete, [](const Json& w) { return labelled(w, "Open"); }));
  const auto unfocused = dump_of(kComplete, [](const Json&) { return true; });
  ASSERT_TRUE(unfocused);
  EXPECT_NE((*GuiSession::window(*unfocused, kComplete))["focused"], true);

  session_->tool("xdotool", {"windowactivate", "--sync", notice});
  EXPECT_TRUE(jvr_test::until([&] {
    return state_of(notice).find("_NET_WM_STATE_ABOVE") == std::string::npos;
  })) << state_of(notice);

  ASSERT_TRUE(click(kComplete, "Open"));
  EXPECT_TRUE(jvr_test::until([&] {
    return read_or_empty(recorded()) == row.value("dest", "") + "\n";
  })) << read_or_empty(recorded());
  EXPECT_TRUE(window_gone(kComplete));
  close();
}

TEST_F(Finished, AFileThatIsGoneIsToldAndTheNoticeStays) {
  jvr_test::HttpServer server;
  server.on_file("/gone.bin", small());
  start();
  const Json row = download(server.url("/gone.bin"), "gone.bin");
  ASSERT_FALSE(row.is_null()) << items().dump() << log();
  ASSERT_FALSE(window_of(kComplete).empty());
  fs::remove(row.value("dest", ""));

  ASSERT_TRUE(click(kComplete, "Open"));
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
    std::unique_ptr<jvr_test::Child> bus;
    std::unique_ptr<jvr_test::Child> manager;
    std::map<std::string, std::string> extra;
    const fs::path shown = home_ / "shown.txt";
    if (c.file_manager) {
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
      extra["DBUS_SESSION_BUS_ADDRESS"] = "unix:path=" + (home_ / "no-bus").string();
    }
    start(extra);
    const Json row = download(server.url("/shown.bin"), "shown.bin");
    ASSERT_FALSE(row.is_null()) << items().dump() << log();
    ASSERT_TRUE(click(kComplete, "Open folder"));
    EXPECT_TRUE(window_gone(kComplete));
    const fs::path dest = row.value("dest", "");
    if (c.file_manager) {
      EXPECT_TRUE(jvr_test::until([&] {
        return read_or_empty(shown) == "file://" + dest.string() + "\n";
      })) << read_or_empty(shown);
    } else {
      EXPECT_TRUE(jvr_test::until([&] {
        return read_or_empty(recorded()) == dest.parent_path().string() + "\n";
      })) << read_or_empty(recorded());
    }
    close();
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
  const auto menu = session_->wait_dump([](const Json& d) {
    for (const Json& w : d["windows"])
      if (GuiSession::node(w, [](const Json& n) { return n["label"] == "For 30 minutes"; }))
        return true;
    return false;
  });
  ASSERT_TRUE(menu);
  for (const Json& w : (*menu)["windows"]) {
    const Json* entry =
        GuiSession::node(w, [](const Json& n) { return n["label"] == "For 30 minutes"; });
    if (!entry) continue;
    const std::string id =
        session_->find_window({"--onlyvisible", "--name", "^" + w.value("title", "") + "$"});
    const Json& r = (*entry)["rect"];
    session_->tool("xdotool", {"mousemove", "--window", id,
                               std::to_string(int((r[0].get<float>() + r[2].get<float>()) / 2)),
                               std::to_string(int((r[1].get<float>() + r[3].get<float>()) / 2)),
                               "click", "1"});
    break;
  }
  EXPECT_TRUE(window_gone(kComplete));
  EXPECT_TRUE(log_has("download complete snoozed: ")) << log();
  const auto now = std::chrono::duration_cast<std::chrono::seconds>(
                       std::chrono::system_clock::now().time_since_epoch())
                       .count();
  std::int64_t until = 0;
  EXPECT_TRUE(jvr_test::until([&] {
    const Json list = Json::parse(read_or_empty(data() / "downloads.json"), nullptr, false);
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
  const int frame = (*at_end)["frame"].get<int>();
  int step = 0;
  const auto later = session_->wait_dump([&](const Json& d) {
    session_->tool("xdotool", {"mousemove", std::to_string(200 + (step++ % 2) * 40), "200"});
    return d["frame"].get<int>() > frame + 10;
  });
  ASSERT_TRUE(later);
  EXPECT_EQ(GuiSession::window(*later, kComplete), nullptr);
  close();
}

}  // namespace

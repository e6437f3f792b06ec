// The first run's browser-extension offer in the real program under Xvfb and openbox: the page
// lists the installed browsers in the shared order, follows the extension's first connection by
// itself, and "Don't ask again" is remembered.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>

#include <fstream>
#include <map>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>

#include "jvr_test/child.hpp"
#include "jvr_test/gui_session.hpp"
#include "jvr_test/temp_dir.hpp"
#include "titles.hpp"

namespace {

namespace fs = std::filesystem;
using jvr_test::GuiSession;
using Json = GuiSession::Json;
using namespace std::chrono_literals;

using program_test::kTitle;
const std::string kPage = "Add Skerry Download Manager to your browser";

using jvr_test::read_or_empty;

class ExtensionOffer : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { session_ = new GuiSession(); }
  static void TearDownTestSuite() {
    delete session_;
    session_ = nullptr;
  }
  void SetUp() override {
    fs::create_directories(home_ / "tmp");
    // Two browsers the desktop knows, their programs on PATH; neither is ever run.
    for (const char* program : {"chromium", "firefox-esr"}) {
      fs::create_directories(home_ / "bin");
      std::ofstream(home_ / "bin" / program) << "#!/bin/sh\n";
      ::chmod((home_ / "bin" / program).c_str(), 0755);
    }
    fs::create_directories(home_ / "system/applications");
    std::ofstream(home_ / "system/applications/firefox-esr.desktop")
        << "[Desktop Entry]\nType=Application\nName=Firefox ESR\nExec=firefox-esr %u\n"
           "Categories=Network;WebBrowser;\n";
    std::ofstream(home_ / "system/applications/chromium.desktop")
        << "[Desktop Entry]\nType=Application\nName=Chromium\nExec=chromium %U\n"
           "Categories=Network;WebBrowser;\n";
  }
  void TearDown() override { program_.reset(); }

  fs::path data() const { return home_ / "data"; }
  std::string log() const { return read_or_empty(data() / "logs" / "jvr.log"); }
  bool log_has(const std::string& part) const {
    return jvr_test::until([&] { return log().find(part) != std::string::npos; });
  }
  std::map<std::string, std::string> env() const {
    const char* path = std::getenv("PATH");
    return {{"HOME", home_.path().string()},
            {"XDG_CONFIG_HOME", (home_ / "config").string()},
            {"XDG_DATA_HOME", (home_ / "share").string()},
            {"XDG_DATA_DIRS", (home_ / "system").string()},
            {"PATH", (home_ / "bin").string() + ":" + (path ? path : "/usr/bin:/bin")},
            {"JVR_DATA_DIR", data().string()},
            {"JVR_KEYCHAIN_SERVICE", "JVR-test-extension-offer"},
            // The program's temporary folder is the test's, wherever the checkout lies.
            {"TMPDIR", (home_ / "tmp").string()},
            {"TMP", (home_ / "tmp").string()},
            {"TEMP", (home_ / "tmp").string()}};
  }
  void start(const Json& more = Json::object()) {
    Json settings = {{"window", Json::array({20, 20, 900, 560})},
                     {"language", "en"},
                     {"language_asked", true},
                     {"helpers_asked", true}};
    settings.update(more);
    fs::create_directories(data());
    if (!fs::exists(data() / "downloads.json")) {
      Json list{{"version", 2}, {"next_id", 10}, {"items", Json::array()}, {"settings", settings}};
      std::ofstream(data() / "downloads.json") << list.dump();
    }
    program_ = session_->start(JVR_APP_PROGRAM, {}, env());
    ASSERT_TRUE(log_has("first frame drawn, ")) << log();
  }
  void close() {
    program_->kill(SIGTERM);
    EXPECT_EQ(program_->wait(60s), 0) << log();
    program_.reset();
  }
  std::optional<Json> page(const GuiSession::Predicate& pred) {
    return session_->wait_dump([&](const Json& d) {
      const Json* w = GuiSession::window(d, kPage);
      return w && pred(*w);
    });
  }
  static const Json* labelled(const Json& w, const std::string& label) {
    return GuiSession::node(w, [&](const Json& n) { return n["label"] == label; });
  }
  // Clicks the page's button with that label, `times` times, once the page has the keyboard.
  void click_button(const std::string& label, int times) {
    const auto shown = page([&](const Json& w) { return labelled(w, label) != nullptr; });
    ASSERT_TRUE(shown) << read_or_empty(session_->dump_path());
    const std::string id = session_->find_window({"--onlyvisible", "--name", "^" + kPage + "$"});
    ASSERT_FALSE(id.empty());
    session_->tool("xdotool", {"windowactivate", "--sync", id});
    ASSERT_TRUE(page([](const Json& w) { return w["focused"] == true; }));
    const Json& r = (*labelled(*GuiSession::window(*shown, kPage), label))["rect"];
    session_->tool("xdotool", {"mousemove", "--window", id,
                               std::to_string(int((r[0].get<float>() + r[2].get<float>()) / 2)),
                               std::to_string(int((r[1].get<float>() + r[3].get<float>()) / 2)),
                               "click", "--repeat", std::to_string(times), "--delay", "80", "1"});
  }
  Json saved_settings() const {
    const Json list = Json::parse(read_or_empty(data() / "downloads.json"), nullptr, false);
    return list.is_object() ? list["settings"] : Json();
  }

  static GuiSession* session_;
  jvr_test::TempDir home_;
  std::unique_ptr<jvr_test::Child> program_;
};

GuiSession* ExtensionOffer::session_ = nullptr;

TEST_F(ExtensionOffer, TheFirstRunOffersTheExtensionAndFollowsItsConnection) {
  start();
  const auto first = page([](const Json& w) {
    return labelled(w, "Chromium") && labelled(w, "Mozilla Firefox") &&
           labelled(w, "Don't ask again");
  });
  ASSERT_TRUE(first) << read_or_empty(session_->dump_path());
  const Json& w = *GuiSession::window(*first, kPage);
  // Two rows: 34 points each over 204; the English banner does not grow.
  const std::string id = session_->find_window({"--onlyvisible", "--name", "^" + kPage + "$"});
  ASSERT_FALSE(id.empty());
  EXPECT_NE(session_->tool("xwininfo", {"-id", id}).find("Height: " + std::to_string(34 * 2 + 204)),
            std::string::npos);
  EXPECT_LT((*labelled(w, "Chromium"))["rect"][1].get<float>(),
            (*labelled(w, "Mozilla Firefox"))["rect"][1].get<float>());
  EXPECT_FALSE(labelled(w, "\u2714 Connected"));

  // The extension in Chromium reports itself as Google Chrome; no input comes meanwhile.
  std::ofstream(data() / "extension-seen") << "Google Chrome\t1.2.3\n";
  const auto connected = page([](const Json& w) {
    return GuiSession::node(w, [](const Json& n) { return n["label"] == "\u2714 Connected"; }) !=
               nullptr &&
           !labelled(w, "Don't ask again");
  });
  ASSERT_TRUE(connected) << read_or_empty(session_->dump_path());
  close();
}

TEST_F(ExtensionOffer, DontAskAgainIsRemembered) {
  start();
  ASSERT_NO_FATAL_FAILURE(click_button("Don't ask again", 1));
  ASSERT_TRUE(session_->wait_dump([](const Json& d) { return !GuiSession::window(d, kPage); }));
  close();
  EXPECT_EQ(saved_settings()["extension_never_ask"], true) << saved_settings().dump();

  // The next start offers nothing: the main window draws, and no page comes with it.
  start();
  ASSERT_TRUE(session_->wait_dump([](const Json& d) { return GuiSession::window(d, kTitle); }));
  ASSERT_TRUE(log_has("default browser: ")) << log();
  const Json d = Json::parse(read_or_empty(session_->dump_path()), nullptr, false);
  EXPECT_FALSE(GuiSession::window(d, kPage));
  close();
}

// Two quick clicks on "Set it up" start one run of the host; the stand-in host waits for the
// test's word before it answers, so both clicks land while the run is under way.
TEST_F(ExtensionOffer, TwoQuickSetUpClicksStartOneRun) {
  // A copy of the program beside a stand-in host, in the build tree, outside the temporary
  // folder the program is given: a copy in a temporary folder would never register.
  const fs::path bin = fs::path(JVR_APP_PROGRAM).parent_path();
  const fs::path copy =
      bin.parent_path() / "test-copies" / ("set-up-" + std::to_string(::getpid()));
  fs::remove_all(copy);
  fs::create_directories(copy);
  for (const char* name : {"skerrydownloadmanager", "skerrydownloadmanager-window"})
    fs::create_hard_link(bin / name, copy / name);
  const fs::path runs = home_ / "runs.txt";
  const fs::path release = home_ / "release";
  std::ofstream(copy / "skerrydownloadmanager-nmhost")
      << "#!/bin/sh\necho \"$1\" >> '" << runs.string() << "'\nwhile [ ! -e '" << release.string()
      << "' ]; do sleep 0.1; done\necho registered\n";
  ::chmod((copy / "skerrydownloadmanager-nmhost").c_str(), 0755);
  std::ofstream(release) << "";

  Json settings = {{"window", Json::array({20, 20, 900, 560})},
                   {"language", "en"},
                   {"language_asked", true},
                   {"helpers_asked", true}};
  fs::create_directories(data());
  std::ofstream(data() / "downloads.json") << Json{
      {"version", 2},
      {"next_id", 10},
      {"items", Json::array()},
      {"settings", settings}}.dump();
  program_ = session_->start(copy / "skerrydownloadmanager", {}, env());
  // The start's own run, which nothing holds up.
  ASSERT_TRUE(log_has("browser integration: registered for this user (registered)")) << log();
  fs::remove(release);

  ASSERT_NO_FATAL_FAILURE(click_button("Set it up", 2));
  // Input is taken in order: once the page shows what came after the clicks, both were seen.
  std::ofstream(data() / "extension-seen") << "Google Chrome\t1.2.3\n";
  ASSERT_TRUE(page([](const Json& w) { return labelled(w, "\u2714 Connected") != nullptr; }));
  std::ofstream(release) << "";
  ASSERT_TRUE(jvr_test::until([&] {
    const std::string text = log();
    const auto first = text.find("browser integration set up: registered");
    return first != std::string::npos &&
           text.find("browser integration set up: registered", first + 1) != std::string::npos;
  })) << log();
  close();
  EXPECT_EQ(read_or_empty(runs), "--register\n--register\n");
  std::error_code ec;
  fs::remove_all(copy, ec);
}

}  // namespace

// The real program's start-up registration with the browsers, its repair and its default-browser
// probe, over a fresh home folder.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <chrono>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <thread>

#include <nlohmann/json.hpp>

#include "headless_run.hpp"
#include "jvr_test/child.hpp"
#include "jvr_test/http_server.hpp"
#include "jvr_test/temp_dir.hpp"

namespace browser_integration {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

constexpr const char* kPrograms[] = {"skerrydownloadmanager", "skerrydownloadmanager-window",
                                     "skerrydownloadmanager-nmhost"};

// An installed copy of the programs in a folder of its own. Hard links in the build tree: the
// system folder for temporary files would make it a copy that never registers.
struct Copy {
  fs::path folder;

  explicit Copy(bool portable) {
    const fs::path bin = fs::path(JVR_APP_PROGRAM).parent_path();
    folder = bin.parent_path() / "test-copies" /
             ("copy-" + std::to_string(::getpid()) + "-" + std::to_string(next()++));
    fs::remove_all(folder);
    fs::create_directories(folder);
    for (const char* name : kPrograms)
      fs::create_hard_link(bin / name, folder / name);
    if (portable) fs::create_directories(folder / "data");
  }
  ~Copy() {
    std::error_code ec;
    fs::remove_all(folder, ec);
  }
  fs::path program() const { return folder / "skerrydownloadmanager"; }
  fs::path host() const { return folder / "skerrydownloadmanager-nmhost"; }

 private:
  static int& next() {
    static int n = 0;
    return n;
  }
};

// A home with Chromium's and Mozilla's profile folders, and nothing of the machine's desktop.
struct Home {
  jvr_test::TempDir dir;
  fs::path data = dir / "data";

  Home() {
    fs::create_directories(dir / "home/.config/chromium");
    fs::create_directories(dir / "home/.mozilla");
    fs::create_directories(dir / "tmp");
  }
  fs::path home() const { return dir.path() / "home"; }
  fs::path chromium_manifest() const {
    return home() / ".config/chromium/NativeMessagingHosts/com.skerrydownloadmanager.nmhost.json";
  }
  fs::path mozilla_manifest() const {
    return home() / ".mozilla/native-messaging-hosts/com.skerrydownloadmanager.nmhost.json";
  }
  jvr_test::Child::Options env(bool with_data = true) const {
    std::map<std::string, std::string> env = {
        {"HOME", home().string()},
        {"XDG_CONFIG_HOME", (home() / ".config").string()},
        {"XDG_DATA_HOME", (home() / ".local/share").string()},
        {"XDG_DATA_DIRS", (dir / "system").string()},
        {"XDG_CONFIG_DIRS", (dir / "system-config").string()},
        // The folder of temporary files is the test's own, so the copy never lies in it.
        {"TMPDIR", (dir / "tmp").string()},
        {"TMP", (dir / "tmp").string()},
        {"TEMP", (dir / "tmp").string()}};
    if (with_data) env["JVR_DATA_DIR"] = data.string();
    auto options = headless_run::clean_env(std::move(env));
    for (const char* name : {"XDG_CURRENT_DESKTOP", "DESKTOP_SESSION", "JVR_OFFSCREEN"})
      options.unset_env.push_back(name);
    return options;
  }
};

std::string text_of(const fs::path& file) {
  std::error_code ec;
  return fs::exists(file, ec) ? jvr_test::read_file(file) : std::string();
}

// The log once it holds the text, within a generous limit.
bool logged(const fs::path& log, const std::string& text) {
  const auto deadline = std::chrono::steady_clock::now() + headless_run::kGenerous;
  while (std::chrono::steady_clock::now() < deadline) {
    if (text_of(log).find(text) != std::string::npos) return true;
    std::this_thread::sleep_for(50ms);
  }
  return false;
}

std::string manifest_path(const fs::path& manifest) {
  const auto json = nlohmann::json::parse(text_of(manifest), nullptr, false);
  if (!json.is_object() || !json.contains("path") || !json["path"].is_string()) return {};
  return json["path"].get<std::string>();
}

std::unique_ptr<jvr_test::Child> start_copy(const Copy& copy,
                                            const jvr_test::Child::Options& options) {
  return std::make_unique<jvr_test::Child>(
      "/bin/sh",
      std::vector<std::string>{"-c", "exec \"$0\" --headless 2>&1", copy.program().string()},
      options);
}

void stop_copy(jvr_test::Child& program) {
  program.kill(SIGTERM);
  EXPECT_TRUE(program.wait(120s).has_value());
}

TEST(BrowserIntegration, TheStartRegistersTheHostAndMendsItOnceItIsGone) {
  Home h;
  Copy copy(false);
  const fs::path log = h.data / "logs/jvr.log";
  {
    auto program = start_copy(copy, h.env());
    ASSERT_TRUE(logged(log, "browser integration: registered for this user (")) << text_of(log);
    stop_copy(*program);
  }
  EXPECT_EQ(manifest_path(h.chromium_manifest()), copy.host().string());
  EXPECT_EQ(manifest_path(h.mozilla_manifest()), copy.host().string());

  // A registration that leads nowhere is mended by the host's --repair.
  jvr_test::write_file(h.chromium_manifest(), R"({"name": "x", "path": "/gone/nmhost"})");
  fs::remove(log);
  {
    auto program = start_copy(copy, h.env());
    ASSERT_TRUE(logged(log, "browser integration set up: ")) << text_of(log);
    stop_copy(*program);
  }
  EXPECT_EQ(text_of(log).find("registered for this user"), std::string::npos);
  EXPECT_EQ(manifest_path(h.chromium_manifest()), copy.host().string());

  // With the host deleted the repair cannot start it, and says so.
  fs::remove(copy.host());
  fs::remove(log);
  {
    auto program = start_copy(copy, h.env());
    ASSERT_TRUE(logged(log, "browser integration not set up: " + copy.host().string() + ": "))
        << text_of(log);
    stop_copy(*program);
  }
  EXPECT_EQ(text_of(log).find("could not register"), std::string::npos);
}

TEST(BrowserIntegration, APortableCopyRegistersNothing) {
  Home h;
  Copy copy(true);
  const fs::path log = copy.folder / "data/logs/jvr.log";
  {
    auto program = start_copy(copy, h.env(false));
    // The probe's line comes from a thread of the same start: by then the start is through.
    ASSERT_TRUE(logged(log, "default browser: ")) << text_of(log);
    ASSERT_TRUE(headless_run::switch_api_on(copy.folder / "data"));
    stop_copy(*program);
  }
  EXPECT_EQ(text_of(log).find("browser integration"), std::string::npos) << text_of(log);
  EXPECT_FALSE(fs::exists(h.chromium_manifest()));
  EXPECT_FALSE(fs::exists(h.mozilla_manifest()));
}

TEST(BrowserIntegration, AGetGoesAsTheDefaultBrowserWouldAsk) {
  Home h;
  // The desktop's default browser is Firefox; the probe only names it, never runs it.
  fs::create_directories(h.home() / ".local/share/applications");
  jvr_test::write_file(h.home() / ".local/share/applications/firefox.desktop",
                       "[Desktop Entry]\nType=Application\nName=Firefox\nExec=firefox %u\n"
                       "Categories=Network;WebBrowser;\n"
                       "MimeType=text/html;x-scheme-handler/http;x-scheme-handler/https;\n");
  jvr_test::write_file(h.home() / ".config/mimeapps.list",
                       "[Default Applications]\nx-scheme-handler/http=firefox.desktop\n"
                       "x-scheme-handler/https=firefox.desktop\ntext/html=firefox.desktop\n");
  jvr_test::HttpServer server;
  server.on("/a.bin", jvr_test::HttpResponse::text(200, "payload"));

  const fs::path out = h.dir / "a.bin";
  jvr_test::Child get("/bin/sh",
                      {"-c", "exec \"$0\" --cli get \"$1\" -o \"$2\" 2>&1", JVR_APP_PROGRAM,
                       server.url("/a.bin"), out.string()},
                      h.env());
  EXPECT_EQ(get.wait(120s), 0) << get.read_all();
  EXPECT_EQ(text_of(out), "payload");
  const auto requests = server.requests();
  ASSERT_FALSE(requests.empty());
  const auto agent = requests.front().headers.get("User-Agent");
  ASSERT_TRUE(agent);
  EXPECT_NE(agent->find("Firefox/"), std::string::npos) << *agent;
  // The command line keeps no log of its own: nothing appears in the data folder's logs.
  EXPECT_FALSE(fs::exists(h.data / "logs")) << h.data;
}

}  // namespace browser_integration

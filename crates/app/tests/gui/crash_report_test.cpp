// The crash report window of the real program's monitor under Xvfb: what it shows after a
// crash, a panic and a freeze, before and after its report, and what its buttons do.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <fstream>
#include <map>
#include <regex>
#include <source_location>
#include <sstream>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "jvr_platform/makers_site.hpp"
#include "jvr_test/gui_session.hpp"
#include "jvr_test/temp_dir.hpp"

namespace {

namespace fs = std::filesystem;
using jvr_test::GuiSession;
using Json = GuiSession::Json;
using namespace std::chrono_literals;

const std::string kReport = "Skerry Download Manager crash report";
const std::string kMain = "Skerry Download Manager 1.0.10";

std::string contents(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream out;
  out << in.rdbuf();
  return out.str();
}

bool labelled(const Json& w, const std::string& label) {
  return GuiSession::node(w, [&](const Json& n) { return n["label"] == label; }) != nullptr;
}
const Json* button(const Json& w, const std::string& label) {
  return GuiSession::node(
      w, [&](const Json& n) { return n["role"] == "button" && n["label"] == label; });
}

class CrashReport : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    // The monitor and the copies it starts are left to this test once the program ends.
    ::prctl(PR_SET_CHILD_SUBREAPER, 1);
    session_ = new GuiSession();
  }
  static void TearDownTestSuite() {
    delete session_;
    session_ = nullptr;
  }
  void SetUp() override {
    fs::create_directories(bin());
    // The desktop's opener, recording what it was given.
    const fs::path opener = bin() / "xdg-open";
    std::ofstream(opener) << "#!/bin/sh\nprintf '%s\\n' \"$1\" >> '" << opened_file().string()
                          << "'\n";
    fs::permissions(opener, fs::perms::owner_all);
  }
  void TearDown() override {
    program_.reset();
    // Every process of this test's data folder: the monitor and the copies it started.
    const std::string mine = "JVR_DATA_DIR=" + data().string();
    std::vector<pid_t> ours;
    for (const auto& entry : fs::directory_iterator("/proc")) {
      const std::string name = entry.path().filename().string();
      if (!std::ranges::all_of(name, ::isdigit)) continue;
      const std::string environ = contents(entry.path() / "environ");
      if (environ.find(mine + '\0') == std::string::npos) continue;
      ours.push_back(std::stoi(name));
      ::kill(ours.back(), SIGKILL);
    }
    // Those whose parent ended are this test's to reap.
    for (const pid_t pid : ours)
      ::waitpid(pid, nullptr, 0);
  }

  std::map<std::string, std::string> env() const {
    const char* path = std::getenv("PATH");
    return {{"HOME", home_.path().string()},
            {"XDG_CONFIG_HOME", (home_ / "config").string()},
            {"XDG_DATA_HOME", (home_ / "share").string()},
            {"XDG_RUNTIME_DIR", run_dir().string()},
            {"JVR_DATA_DIR", data().string()},
            {"JVR_KEYCHAIN_SERVICE", "JVR-test-crash-report"},
            {"JVR_CRASH_TEST", "1"},
            {"JVR_TEST_SHOW", "1"},
            {"JVR_TEST_HOLD_REPORT", released().string()},
            {"PATH", bin().string() + ":" + (path ? path : "/usr/bin:/bin")}};
  }
  void start(const std::string& language = "en",
             const std::map<std::string, std::string>& extra = {}) {
    fs::create_directories(run_dir());
    fs::permissions(run_dir(), fs::perms::owner_all);
    fs::create_directories(data());
    // Reports are made at once unless a check holds them.
    jvr_test::write_file(released(), "");
    std::ofstream(data() / "downloads.json")
        << R"({"version":2,"next_id":1,"items":[],"settings":{"language":")" << language
        << R"(","language_asked":true,"helpers_asked":true,"extension_never_ask":true,"show_progress":false}})";
    auto with = env();
    for (const auto& [k, v] : extra)
      with[k] = v;
    program_ = session_->start(JVR_APP_PROGRAM, {}, with);
    ASSERT_TRUE(log_has("crash reports on")) << log();
  }
  void crash_test(const std::string& kind) {
    jvr_test::Child::Options options;
    options.env = env();
    options.env["DISPLAY"] = session_->display();
    options.env["ASAN_OPTIONS"] = "detect_leaks=0";
    jvr_test::Child second(JVR_APP_PROGRAM, {"-show", "crash-test:" + kind}, options);
    EXPECT_EQ(second.wait(120s), 0);
  }

  // The report is made once `released()` exists (a test switch). Meanwhile the program's log
  // is moved aside, the program writing on into the file it opened, and the report reads the
  // log the test then writes.
  fs::path released() const { return home_ / "report-released"; }
  void hold_report() {
    fs::rename(data() / "logs" / "jvr.log", data() / "logs" / "jvr-kept.log");
    fs::remove(released());
    held_ = true;
  }
  void release_report() {
    jvr_test::write_file(data() / "logs" / "jvr.log", "the last line of the log\n");
    jvr_test::write_file(released(), "");
  }

  fs::path data() const { return home_ / "data"; }
  fs::path run_dir() const { return home_ / "run"; }
  fs::path bin() const { return home_ / "bin"; }
  fs::path opened_file() const { return home_ / "opened.txt"; }
  std::vector<std::string> opened() const {
    std::vector<std::string> lines;
    std::istringstream in(contents(opened_file()));
    for (std::string line; std::getline(in, line);)
      lines.push_back(line);
    std::ranges::sort(lines);
    return lines;
  }
  std::string log(const char* name = "jvr") const {
    const std::string file = held_ && std::string_view(name) == "jvr" ? "jvr-kept" : name;
    return contents(data() / "logs" / (file + ".log"));
  }
  bool log_has(const std::string& part, const char* name = "jvr") const {
    return jvr_test::until([&] { return log(name).find(part) != std::string::npos; }, 120s);
  }
  // The report file beside the dump once the window has made it.
  fs::path report_file(const std::string& kind) const {
    fs::path found;
    jvr_test::until(
        [&] {
          std::error_code ignored;
          for (const auto& entry : fs::directory_iterator(data() / "crashes", ignored))
            if (entry.path().string().ends_with("-" + kind + ".txt")) found = entry.path();
          return !found.empty();
        },
        120s);
    return found;
  }

  std::optional<Json> window_when(const GuiSession::Predicate& pred,
                                  std::chrono::seconds limit = 90s) {
    return session_->wait_dump(
        [&](const Json& d) {
          const Json* w = GuiSession::window(d, kReport);
          return w && pred(*w);
        },
        limit);
  }
  std::string report_window() {
    return session_->find_window({"--onlyvisible", "--name", "^" + kReport + "$"}, 120s);
  }
  // Clicks the middle of the report window's node that fits.
  bool click(const std::string& window, const GuiSession::Predicate& fits) {
    const auto d = window_when([&](const Json& w) { return GuiSession::node(w, fits); });
    if (!d) return false;
    const Json& r = (*GuiSession::node(*GuiSession::window(*d, kReport), fits))["rect"];
    session_->tool("xdotool", {"mousemove", "--window", window,
                               std::to_string(int((r[0].get<float>() + r[2].get<float>()) / 2)),
                               std::to_string(int((r[1].get<float>() + r[3].get<float>()) / 2)),
                               "click", "1"});
    return true;
  }
  bool click_button(const std::string& window, const std::string& label) {
    return click(window, [&](const Json& n) {
      return n["role"] == "button" && n["label"] == label && n["enabled"] == true;
    });
  }
  bool report_shown() {
    return window_when([](const Json& w) {
             return button(w, "Copy report") && (*button(w, "Copy report"))["enabled"] == true;
           })
        .has_value();
  }
  std::string clipboard() {
    return session_->tool("xclip", {"-selection", "clipboard", "-t", "UTF8_STRING", "-o"});
  }

  // The window's screenshot against its reference with the report's own lines (times, process
  // ids, addresses) painted over.
  ::testing::AssertionResult matches_shot(const std::string& name, bool masked) {
    const fs::path shot = session_->dir() / (name + ".png");
    const fs::path ref = fs::path(CRASH_REFS) / (name + ".png");
    if (std::getenv("JVR_UPDATE_REFS")) {
      // A reference is written from a window whose fonts and pictures had time to settle.
      std::this_thread::sleep_for(10s);
      std::string before;
      jvr_test::until(
          [&] {
            const std::string now = contents(session_->shot_path());
            return !now.empty() && std::exchange(before, now) == now;
          },
          30s);
    }
    ::testing::AssertionResult same = ::testing::AssertionFailure() << "no screenshot";
    jvr_test::until(
        [&] {
          std::vector<std::string> args{session_->shot_path().string()};
          if (masked)
            for (const char* a : {"-fill", "#808080", "-draw", "rectangle 18,210 601,431"})
              args.push_back(a);
          args.push_back(shot.string());
          if (session_->tool("convert", args).find("error") != std::string::npos) return false;
          same = jvr_test::matches_reference(shot, ref, fs::path(CRASH_KEEP));
          return bool(same);
        },
        60s);
    return same;
  }
  // The client window's size and whether the window manager offers to maximize it.
  std::pair<int, int> client_size(const std::string& window) {
    const std::string out = session_->tool("xwininfo", {"-id", window});
    auto field = [&](const std::string& name) {
      std::smatch m;
      return std::regex_search(out, m, std::regex(name + ":\\s+(-?\\d+)")) ? std::stoi(m[1]) : -1;
    };
    return {field("Width"), field("Height")};
  }
  bool maximizable(const std::string& window) {
    return session_->tool("xprop", {"-id", window, "_NET_WM_ALLOWED_ACTIONS"}).find("MAXIMIZE") !=
           std::string::npos;
  }

  static GuiSession* session_;
  jvr_test::TempDir home_;
  std::unique_ptr<jvr_test::Child> program_;
  bool held_ = false;
};

GuiSession* CrashReport::session_ = nullptr;

TEST_F(CrashReport, EachKindOpensTheWindowWithItsHeadingAndShowsTheReportOnceMade) {
  struct Case {
    const char* kind;
    const char* heading;
    const char* slot4;  // once the report is there
  };
  const Case cases[] = {
      {"crash", "Skerry Download Manager closed unexpectedly", "Restart JVR"},
      {"freeze", "Skerry Download Manager stopped responding", "End and restart JVR"},
      // The program ends right after its panic's dump.
      {"panic", "Skerry Download Manager closed unexpectedly", "Restart JVR"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.kind);
    TearDown();
    fs::remove_all(home_.path() / "data");
    held_ = false;
    ASSERT_NO_FATAL_FAILURE(start());
    ASSERT_NO_FATAL_FAILURE(hold_report());
    crash_test(c.kind);
    const std::string window = report_window();
    ASSERT_FALSE(window.empty()) << log("monitor");
    EXPECT_EQ(client_size(window), std::make_pair(620, 540));
    EXPECT_FALSE(maximizable(window));
    // Before the report: its placeholder, and neither Send nor Copy.
    EXPECT_TRUE(window_when([&](const Json& w) {
      const Json* send = button(w, "Send on GitHub");
      const Json* copy = button(w, "Copy report");
      return labelled(w, "Reading the crash data…") && send && (*send)["enabled"] == false &&
             copy && (*copy)["enabled"] == false && button(w, "Close") &&
             (std::string_view(c.kind) != "crash" || labelled(w, c.heading));
    })) << log("monitor");
    if (std::string_view(c.kind) == "crash") {
      EXPECT_TRUE(matches_shot("crash-report-reading", false));
    }
    ASSERT_NO_FATAL_FAILURE(release_report());
    const fs::path report = report_file(c.kind);
    ASSERT_FALSE(report.empty()) << log("monitor");
    const std::string text = contents(report);
    EXPECT_NE(text.find("the last line of the log"), std::string::npos) << text;
    // A build without a site has nowhere to send it: Send stays disabled.
    const bool sends = jvr_platform::makers_site().has_value();
    EXPECT_TRUE(window_when([&](const Json& w) {
      const Json* send = button(w, "Send on GitHub");
      return labelled(w, text) && labelled(w, c.heading) && send && (*send)["enabled"] == sends &&
             button(w, c.slot4) && !labelled(w, "Reading the crash data…");
    })) << log("monitor");
    if (std::string_view(c.kind) == "crash") {
      EXPECT_TRUE(matches_shot("crash-report-made", true));
    }
    EXPECT_TRUE(log_has("window opened: crash-report", "monitor"));
  }
}

TEST_F(CrashReport, AMirroredLanguageMirrorsTheWholeWindow) {
  ASSERT_NO_FATAL_FAILURE(start("ar"));
  ASSERT_NO_FATAL_FAILURE(hold_report());
  crash_test("crash");
  ASSERT_FALSE(report_window().empty()) << log("monitor");
  const auto d = window_when([](const Json& w) { return button(w, "Close") != nullptr; });
  ASSERT_TRUE(d);
  // Close is the row's last button: mirrored, it is the leftmost.
  if ((*button(*GuiSession::window(*d, kReport), "Close"))["rect"][0].get<float>() > 310)
    GTEST_SKIP() << "this build has no catalog of a right-to-left language";
  EXPECT_TRUE(matches_shot("crash-report-reading-rtl", false));
  ASSERT_NO_FATAL_FAILURE(release_report());
  ASSERT_TRUE(report_shown()) << log("monitor");
  EXPECT_TRUE(matches_shot("crash-report-made-rtl", true));
}

TEST_F(CrashReport, CopyReportHandsOverTheTrimmedNoteAndTheReport) {
  ASSERT_NO_FATAL_FAILURE(start());
  crash_test("crash");
  const std::string window = report_window();
  ASSERT_FALSE(window.empty()) << log("monitor");
  ASSERT_TRUE(report_shown()) << log("monitor");
  const std::string text = contents(report_file("crash"));
  // The note box: the window's one edited text, below the note's label.
  ASSERT_TRUE(click(window, [](const Json& n) {
    return n["value"] == "" && n["rect"][1].get<float>() > 118 && n["rect"][3].get<float>() < 190;
  }));
  session_->tool("xdotool", {"type", "--delay", "50", "  tried a magnet  "});
  // Keys come one a frame, and a frame lays the whole report out: typing takes its time.
  ASSERT_TRUE(window_when(
      [](const Json& w) {
        return GuiSession::node(w,
                                [](const Json& n) { return n["value"] == "  tried a magnet  "; });
      },
      300s));
  ASSERT_TRUE(click_button(window, "Copy report"));
  const std::string wanted = "What I was doing:\ntried a magnet\n\n" + text;
  EXPECT_TRUE(jvr_test::until([&] { return clipboard() == wanted; })) << clipboard().substr(0, 200);
  // The confirmation stays for good, also once the look-up is over.
  EXPECT_TRUE(
      window_when([](const Json& w) { return labelled(w, "The report is on your clipboard."); }));
}

TEST_F(CrashReport, SendOpensTheFormAndShowsTheFilesTheDumpOnlyWhenAttached) {
  ASSERT_NO_FATAL_FAILURE(start());
  crash_test("crash");
  const std::string window = report_window();
  ASSERT_FALSE(window.empty()) << log("monitor");
  ASSERT_TRUE(report_shown()) << log("monitor");
  const fs::path report = report_file("crash");
  const fs::path dump = fs::path(report).replace_extension(".dmp");
  struct stat st {};
  ASSERT_EQ(::stat(dump.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  const std::string attach =
      "Also attach the crash data (.dmp): it may hold addresses, cookies and passwords";
  ASSERT_TRUE(window_when([&](const Json& w) { return labelled(w, attach); }));

  const std::string folder = report.parent_path().string();
  // A build without a site has no form: Send is disabled and tells where the report goes.
  const auto site = jvr_platform::makers_site();
  if (!site) {
    const auto d = window_when([](const Json& w) {
      const Json* send = button(w, "Send on GitHub");
      return send && (*send)["enabled"] == false;
    });
    ASSERT_TRUE(d);
    const Json& r = (*button(*GuiSession::window(*d, kReport), "Send on GitHub"))["rect"];
    session_->tool("xdotool", {"mousemove", "--window", window,
                               std::to_string(int((r[0].get<float>() + r[2].get<float>()) / 2)),
                               std::to_string(int((r[1].get<float>() + r[3].get<float>()) / 2)),
                               "click", "1"});
    EXPECT_TRUE(window_when([](const Json& w) {
      return w["tooltip"] ==
             "This build has no web site to send the report to: give the report's file (Open "
             "folder) to whoever gave you this build.";
    }));
    EXPECT_TRUE(opened().empty());
    EXPECT_EQ(log("monitor").find("crash report sent to the browser ("), std::string::npos);
    return;
  }
  const std::string form = *site + "/help.html#support";
  EXPECT_TRUE(jvr_test::until([&] { return opened().size() == 2; }));
  EXPECT_EQ(opened(), (std::vector<std::string>{folder, form}));
  EXPECT_TRUE(window_when([](const Json& w) {
    return labelled(w,
                    "The form opened in your browser. Drag the report's file (and the .dmp, "
                    "if you chose to) into it, then submit.");
  }));
  EXPECT_TRUE(log_has("crash report sent to the browser (", "monitor"));

  // With the dump attached its folder shows too.
  ASSERT_TRUE(click(window, [&](const Json& n) { return n["label"] == attach; }));
  ASSERT_TRUE(click_button(window, "Send on GitHub"));
  EXPECT_TRUE(jvr_test::until([&] { return opened().size() == 5; })) << opened().size();
  EXPECT_EQ(opened(), (std::vector<std::string>{folder, folder, folder, form, form}));

  // Without its dump the box goes.
  fs::remove(dump);
  EXPECT_TRUE(window_when([&](const Json& w) { return !labelled(w, attach); }));
}

TEST_F(CrashReport, EndAndRestartEndsTheFrozenProgramStartsItAgainAndCloses) {
  ASSERT_NO_FATAL_FAILURE(start());
  const pid_t frozen = program_->pid();
  crash_test("freeze");
  const std::string window = report_window();
  ASSERT_FALSE(window.empty()) << log("monitor");
  ASSERT_TRUE(report_shown()) << log("monitor");
  ASSERT_TRUE(click_button(window, "End and restart JVR"));
  // Killed, as the watcher of a process sees it.
  EXPECT_EQ(program_->wait(120s), 128 + SIGKILL);
  EXPECT_TRUE(session_->wait_dump([](const Json& d) { return !GuiSession::window(d, kReport); }));
  // The program again: a new process with its main window.
  const std::string again = session_->find_window({"--onlyvisible", "--name", "^" + kMain + "$"});
  ASSERT_FALSE(again.empty());
  const std::string pid = session_->tool("xdotool", {"getwindowpid", again});
  EXPECT_NE(std::stoi(pid), frozen);
}

TEST_F(CrashReport, RestartAfterAPanicStartsTheProgramAgainAndCloses) {
  ASSERT_NO_FATAL_FAILURE(start());
  crash_test("panic");
  program_->wait(120s);
  // The panic's place, in its report and in the log, is named from the source tree down.
  const std::string here = std::source_location::current().file_name();
  const std::string tree = here.substr(0, here.rfind("/crates/") + 1);
  ASSERT_FALSE(tree.empty()) << here;
  const fs::path made = report_file("panic");
  ASSERT_FALSE(made.empty()) << log("monitor");
  const std::string text = contents(made);
  EXPECT_NE(text.find("\n  at crates/"), std::string::npos) << text;
  EXPECT_EQ(text.find(tree + "crates/"), std::string::npos) << text;
  EXPECT_TRUE(log_has("panic: ")) << log();
  const std::string logged = log();
  const std::string panic_line = logged.substr(logged.find("panic: "));
  EXPECT_NE(panic_line.substr(0, panic_line.find('\n')).find(" at crates/"), std::string::npos)
      << panic_line;
  EXPECT_EQ(logged.find(tree + "crates/"), std::string::npos) << logged;
  const std::string window = report_window();
  ASSERT_FALSE(window.empty()) << log("monitor");
  ASSERT_TRUE(window_when([](const Json& w) {
    return labelled(w, "Skerry Download Manager closed unexpectedly") && button(w, "Restart JVR") &&
           (*button(w, "Restart JVR"))["enabled"] == true && button(w, "Copy report") &&
           (*button(w, "Copy report"))["enabled"] == true;
  })) << log("monitor");
  ASSERT_TRUE(click_button(window, "Restart JVR"));
  EXPECT_TRUE(session_->wait_dump([](const Json& d) {
    return !GuiSession::window(d, kReport) && GuiSession::window(d, kMain);
  }));
}

TEST_F(CrashReport, AFreezeWhileOpenGLDrawsPassesOpenGLOverFromTheNextStart) {
  // In the off-screen mode's test of the attribution, a frozen window thread that reaches the
  // program's own code without passing a driver counts as a driver's freeze.
  ASSERT_NO_FATAL_FAILURE(start(
      "en", {{"JVR_OFFSCREEN", "1"}, {"JVR_RENDERER", "opengl"}, {"JVR_TEST_GL_STALL", "1"}}));
  crash_test("freeze");
  ASSERT_TRUE(log_has("OpenGL can't draw JVR here: the window froze for ", "monitor"))
      << log("monitor") << log();
  EXPECT_TRUE(log_has(" s inside JVR_TEST_GL_STALL as OpenGL drew; passed over from the next start",
                      "monitor"));
  // Written right after its log line.
  std::string failed;
  EXPECT_TRUE(jvr_test::until([&] {
    failed = contents(data() / "opengl-unfit.txt");
    return failed.starts_with("froze-in-driver\nthe window froze for ");
  })) << failed;
}

}  // namespace

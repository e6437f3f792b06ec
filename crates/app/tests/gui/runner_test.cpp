// The drawing-way start of the real program under Xvfb with Mesa, whose only OpenGL is the
// llvmpipe software rasterizer: what it logs, the marker files it leaves and its restarts.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "jvr_test/gui_session.hpp"
#include "jvr_test/temp_dir.hpp"

namespace {

namespace fs = std::filesystem;
using jvr_test::GuiSession;
using namespace std::chrono_literals;

using jvr_test::read_or_empty;

// Each search starts one character after the last match, so overlapping matches count: "aa" is in
// "aaa" twice.
std::size_t count(const std::string& text, const std::string& part) {
  std::size_t n = 0;
  for (auto at = text.find(part); at != std::string::npos; at = text.find(part, at + 1))
    ++n;
  return n;
}

using jvr_test::until;

// Copies of the program started by a copy of ours; with this process as their subreaper they
// stay our children when the copy that started them ends. The program's front hands the window
// to the window program, which is what a copy runs.
std::vector<pid_t> program_copies() {
  std::vector<pid_t> out;
  // The `exe` link in /proc gives a resolved path, so ours has to be resolved as well before the
  // two can be equal.
  const fs::path program = fs::canonical(JVR_WINDOW_PROGRAM);
  for (const auto& entry : fs::directory_iterator("/proc")) {
    const std::string name = entry.path().filename().string();
    // Only the folders named with digits alone are processes.
    if (!std::ranges::all_of(name, [](char c) { return c >= '0' && c <= '9'; })) continue;
    const std::string stat = read_or_empty(entry.path() / "stat");
    // The program name stands in parentheses and may itself hold spaces or parentheses, so the
    // last ")" is the one to cut at. From "812 (a) b) S 700" this leaves "S 700", the state and
    // the parent.
    const auto close = stat.rfind(')');
    if (close == std::string::npos) continue;
    std::istringstream rest(stat.substr(close + 2));
    char state = 0;
    pid_t parent = 0;
    rest >> state >> parent;
    std::error_code ec;
    // Keeps living children of this process that run the window program. A process may end between
    // the listing and this line; the error code then takes the failure, and the empty path matches
    // nothing.
    if (parent == ::getpid() && state != 'Z' &&
        fs::read_symlink(entry.path() / "exe", ec) == program)
      out.push_back(std::stoi(name));
  }
  return out;
}

using jvr_test::split_nul;

// One GUI session serves the whole suite, while each test gets its own home folder and so its own
// log and marker files.
class Runner : public ::testing::Test {
 protected:
  // This process must become the subreaper before the first start. Otherwise a copy orphaned by a
  // restart would go to another parent, and `program_copies` would not find it.
  static void SetUpTestSuite() {
    ::prctl(PR_SET_CHILD_SUBREAPER, 1);
    session_ = new GuiSession();
  }
  static void TearDownTestSuite() {
    delete session_;
    session_ = nullptr;
  }

  // Ends everything the test started, in order: our own child, the restarted copies, then their
  // exit states. It may run more than once in a test, as the last one calls it between its cases.
  void TearDown() override {
    program_.reset();
    // Every copy a restart left behind, then whatever ended meanwhile.
    for (const pid_t pid : program_copies())
      ::kill(pid, SIGKILL);
    // WNOHANG keeps this from blocking: the loop stops at 0, when no other child has ended yet,
    // and at -1, when none is left.
    while (::waitpid(-1, nullptr, WNOHANG) > 0) {
    }
  }

  // `merge` keeps the entries that are already there, so a value passed by a test wins over the
  // one given here.
  void start(std::map<std::string, std::string> env) {
    env.merge(std::map<std::string, std::string>{{"HOME", home_.path().string()},
                                                 {"XDG_CONFIG_HOME", (home_ / "config").string()},
                                                 {"XDG_DATA_HOME", (home_ / "share").string()},
                                                 {"JVR_DATA_DIR", data().string()},
                                                 {"JVR_KEYCHAIN_SERVICE", "JVR-test-runner"},
                                                 {"JVR_OFFSCREEN", "1"}});
    program_ = session_->start(JVR_APP_PROGRAM, {}, env);
  }

  fs::path data() const { return home_ / "data"; }
  std::string log() const { return read_or_empty(data() / "logs" / "jvr.log"); }
  // The log goes on from one start to the next, so a second start in the same test has to wait for
  // the second occurrence.
  bool log_has(const std::string& part, std::size_t times = 1) const {
    return until([&] { return count(log(), part) >= times; });
  }
  // The lines of the log from the one holding `from` (the last such line) on.
  std::string log_since(const std::string& from) const {
    // Searches backwards, so that with several starts in the log only the last one is looked at.
    // The result is empty if the text is missing.
    const std::string all = log();
    const auto at = all.rfind(from);
    return at == std::string::npos ? std::string() : all.substr(at);
  }

  static GuiSession* session_;
  jvr_test::TempDir home_;
  std::unique_ptr<jvr_test::Child> program_;
};

GuiSession* Runner::session_ = nullptr;

// Ends inside the bracket, because what follows the adapter's name depends on the installed Mesa.
constexpr const char* kNoCard =
    "OpenGL (graphics card) didn't start: no hardware OpenGL adapter among [OpenGL on llvmpipe";
constexpr const char* kDrawn = "first frame drawn, ";
constexpr const char* kAgain = ": starting JVR again";

// Two starts share one data folder, so the second has the first one's failure file to go by.
TEST_F(Runner, TheFirstStartPassesOverTheSoftwareCardAndTheNextStartTriesOpenGlFirst) {
  start({});
  ASSERT_TRUE(log_has(kDrawn)) << log();
  const std::string first = log();
  // `find` gives the largest possible number for a missing text, so this also fails if the first
  // message isn't there at all.
  EXPECT_LT(first.find(kNoCard), first.find(kDrawn)) << first;
  // The first line is a short code for the failure, and the readable reason follows from the
  // second line on.
  EXPECT_TRUE(read_or_empty(data() / "direct3d-failed.txt").starts_with("no-adapter\nno hardware"));
  for (const char* marker : {"direct3d-starting", "opengl-starting"})
    EXPECT_FALSE(fs::exists(data() / marker)) << marker;
  // A test window never asks for the focus.
  const std::string window = session_->find_window({"--name", "^Skerry Download Manager 1.0.10$"});
  ASSERT_FALSE(window.empty()) << "no window of the program";
  // The hints follow the first frame.
  std::string hints;
  const bool kept = until([&] {
    hints = session_->tool("xprop", {"-id", window, "WM_HINTS", "_NET_WM_USER_TIME"});
    // The first hint says that the window takes no keyboard input by itself. A user time of 0 asks
    // the window manager not to focus it when it appears.
    return hints.find("Client accepts input or input focus: False") != std::string::npos &&
           hints.find("_NET_WM_USER_TIME(CARDINAL) = 0") != std::string::npos;
  });
  EXPECT_TRUE(kept) << hints;

  // An orderly close, as from the window manager.
  program_->kill(SIGTERM);
  // An exit code of 0 means that the signal was handled as a normal close. The wait also keeps the
  // two starts from using the data folder at the same time.
  EXPECT_EQ(program_->wait(60s), 0);
  start({});
  ASSERT_TRUE(log_has(kDrawn, 2)) << log();
  const std::string second = log_since("starting\n");
  EXPECT_NE(second.find("failed here before (NoAdapter: no hardware"), std::string::npos) << second;
  const auto first_try = second.find("drawing with ");
  ASSERT_NE(first_try, std::string::npos) << second;
  // Cut at the end of the line and compared as a whole, so "drawing with OpenGL (software)" would
  // not pass.
  EXPECT_EQ(second.substr(first_try, second.find('\n', first_try) - first_try),
            "drawing with OpenGL");
  EXPECT_EQ(second.find(kNoCard), std::string::npos) << second;
}

// The marker made by hand stands for a start that was cut off before its first frame. The file is
// empty, so its being there is what counts.
TEST_F(Runner, AStartingMarkerLeftOverMeansTheLastStartEndedEarly) {
  fs::create_directories(data());
  jvr_test::write_file(data() / "opengl-starting", "");
  start({});
  ASSERT_TRUE(log_has(kDrawn)) << log();
  EXPECT_TRUE(
      read_or_empty(data() / "opengl-unfit.txt")
          .starts_with("ended-early\nthe last start with OpenGL ended before its first frame"))
      << read_or_empty(data() / "opengl-unfit.txt");
  EXPECT_NE(log().find("OpenGL: the last start with OpenGL ended before its first frame; passed "
                       "over until it is chosen again"),
            std::string::npos)
      << log();
  // Once a frame is drawn the marker must be gone, or the next start would again take this one for
  // a failure.
  EXPECT_FALSE(fs::exists(data() / "opengl-starting"));
}

TEST_F(Runner, NoFirstFrameRestartsWithoutTheOverrideUntilNoWayIsWatched) {
  // An override that names no way leaves the plan as usual; a restart must not pass it on.
  start({{"JVR_TEST_NO_FIRST_FRAME", "1"},
         {"JVR_TEST_FIRST_FRAME_LIMIT", "10"},
         {"JVR_RENDERER", "vulkan"}});
  ASSERT_TRUE(log_has("drew no first frame within 10 s (")) << log();
  ASSERT_TRUE(log_has(kAgain)) << log();

  std::optional<std::vector<std::string>> environment;
  // Catches a restarted copy while it runs, since its environment can only be read from /proc
  // during its life.
  ASSERT_TRUE(until([&] {
    for (const pid_t pid : program_copies()) {
      const fs::path proc = "/proc/" + std::to_string(pid);
      const auto args = split_nul(read_or_empty(proc / "cmdline"));
      if (args.size() == 2 && args[1] == "/updated") {
        environment = split_nul(read_or_empty(proc / "environ"));
        // `environ` can read as empty if the process is just ending, so only a filled one is
        // accepted and the polling goes on otherwise.
        return !environment->empty();
      }
    }
    return false;
  })) << "no copy started with /updated";
  EXPECT_TRUE(std::ranges::none_of(
      *environment, [](const std::string& e) { return e.starts_with("JVR_RENDERER="); }));
  // The test's own switch must be passed on, or the restarted copy would draw and the chain of
  // restarts would stop there.
  EXPECT_TRUE(std::ranges::any_of(
      *environment, [](const std::string& e) { return e == "JVR_TEST_NO_FIRST_FRAME=1"; }));

  // OpenGL, then the software way, then nothing is left to watch and the copy stays.
  ASSERT_TRUE(log_has("OpenGL failed here before: ")) << log();
  const std::string all = log();
  // One restart follows OpenGL and one follows the software way; the copy after that is no longer
  // watched.
  EXPECT_EQ(count(all, kAgain), 2u) << all;
  // The two texts can't stand in for each other, as "(software)" comes between the name and
  // "drew".
  EXPECT_NE(all.find("OpenGL drew no first frame within 10 s ("), std::string::npos) << all;
  EXPECT_NE(all.find("OpenGL (software) drew no first frame within 10 s ("), std::string::npos)
      << all;
  for (const char* failure :
       {"direct3d-failed.txt", "direct3d-software-failed.txt", "opengl-unfit.txt"})
    EXPECT_TRUE(fs::exists(data() / failure)) << failure;
  EXPECT_TRUE(read_or_empty(data() / "opengl-unfit.txt").starts_with("no-first-frame\n"));
  EXPECT_TRUE(read_or_empty(data() / "opengl-unfit.txt").ends_with(" s after start)"));
  // The held first frames were frozen windows: their monitors show their reports meanwhile.
  const auto copies = program_copies();
  // A crash monitor runs the same executable and so is in the list as well. Leaving those out by
  // their argument, just one real copy may remain.
  EXPECT_EQ(std::ranges::count_if(copies,
                                  [](pid_t pid) {
                                    const auto args = split_nul(
                                        read_or_empty("/proc/" + std::to_string(pid) + "/cmdline"));
                                    return std::ranges::find(args, "--crash-monitor") == args.end();
                                  }),
            1);
}

// The start is held up for 11 s against a limit of 10 s, so it would be restarted if the program's
// own work were counted.
TEST_F(Runner, BuildingTheAppIsNotCountedAgainstTheDriver) {
  // Longer than the watch allows, but the program's own work.
  start({{"JVR_TEST_SLOW_START", "+11000"}, {"JVR_TEST_FIRST_FRAME_LIMIT", "10"}});
  ASSERT_TRUE(log_has(kDrawn)) << log();
  const std::string all = log();
  EXPECT_LT(all.find("testing: making the app 11000 ms slower"), all.find(kDrawn)) << all;
  EXPECT_EQ(all.find(kAgain), std::string::npos) << all;
  long long total = 0;
  long long counted = 0;
  // `sscanf` matches from the first character, so the log is cut to begin at the message.
  const auto line = all.substr(all.find(kDrawn));
  ASSERT_EQ(
      std::sscanf(line.c_str(), "first frame drawn, %lld ms after start (%lld ms of it counted",
                  &total, &counted),
      2)
      << line;
  // With 14200 ms in all and 2900 counted, the difference is 11300, which covers the 11000 of the
  // delay.
  EXPECT_GE(total - counted, 11000) << line;
}

// Both cases have the driver report 2.1. The usual plan has another way to turn to, while an
// override leaves none, so there the old version is used with a warning.
TEST_F(Runner, AnOpenGlOlderThanThreeRestartsUnlessTheOverrideChoseIt) {
  struct Case {
    const char* name;
    std::map<std::string, std::string> env;
    bool restarts;
  };
  const Case cases[] = {
      {"the usual plan", {{"JVR_TEST_GL_VERSION", "2.1"}}, true},
      {"chosen by the override", {{"JVR_TEST_GL_VERSION", "2.1"}, {"JVR_RENDERER", "gl"}}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Removes the log and the markers of the case before, as the counts and the plan of this one
    // depend on an empty folder.
    fs::remove_all(data());
    start(c.env);
    ASSERT_TRUE(log_has(kDrawn)) << log();
    const std::string all = log();
    EXPECT_NE(all.find("testing: OpenGL 4.5 says it is 2.1"), std::string::npos) << all;
    const std::string unfit = read_or_empty(data() / "opengl-unfit.txt");
    if (c.restarts) {
      EXPECT_TRUE(unfit.starts_with("too-old\nOpenGL 2.1 is older than 3.0 (llvmpipe")) << unfit;
      EXPECT_NE(all.find("OpenGL can't draw JVR here: OpenGL 2.1 is older than 3.0"),
                std::string::npos)
          << all;
      // Exactly one restart: the copy that follows passes over OpenGL and draws, so the first
      // frame waited for above is its own.
      EXPECT_EQ(count(all, kAgain), 1u) << all;
    } else {
      EXPECT_NE(all.find("OpenGL 2.1 is older than 3.0: it may draw JVR wrong, but nothing else "
                         "could start"),
                std::string::npos)
          << all;
      EXPECT_EQ(all.find(kAgain), std::string::npos) << all;
      // A missing file reads as empty, so this says that a chosen OpenGL is not recorded as unfit.
      EXPECT_EQ(unfit, "");
    }
    // Called by hand so that the copies of this case have ended before the next one deletes the
    // data folder. The call that gtest makes after the test then finds nothing left to end.
    TearDown();
  }
}

}  // namespace

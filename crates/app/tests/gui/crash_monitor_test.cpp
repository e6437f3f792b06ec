// The crash monitor of the real windowed program under Xvfb: the copy it starts, what each
// crash test and each end leaves in the data folder, and the monitor's own end.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <algorithm>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <tuple>
#include <vector>

#include "jvr_test/gui_session.hpp"
#include "jvr_test/nm_symbols.hpp"
#include "jvr_test/temp_dir.hpp"

namespace {

namespace fs = std::filesystem;
using jvr_test::GuiSession;
using namespace std::chrono_literals;

using jvr_test::read_or_empty;

using jvr_test::split_nul;

std::uint32_t le32(const std::string& bytes, std::size_t at) {
  std::uint32_t v = 0;
  for (std::size_t i = 0; i < 4 && at + i < bytes.size(); ++i)
    v |= std::uint32_t{static_cast<unsigned char>(bytes[at + i])} << (8 * i);
  return v;
}

// The stream types in a dump's directory.
std::set<std::uint32_t> streams_of(const std::string& dump) {
  std::set<std::uint32_t> types;
  const std::uint32_t count = le32(dump, 8);
  const std::uint32_t directory = le32(dump, 12);
  for (std::uint32_t i = 0; i < count && i < 64; ++i)
    types.insert(le32(dump, directory + i * 12));
  return types;
}

class CrashMonitor : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    // The monitor outlives the program: as its subreaper this test then waits for its end.
    ::prctl(PR_SET_CHILD_SUBREAPER, 1);
    session_ = new GuiSession();
  }
  static void TearDownTestSuite() {
    delete session_;
    session_ = nullptr;
  }
  void TearDown() override {
    program_.reset();
    if (monitor_ > 0) ::kill(monitor_, SIGKILL);
    while (::waitpid(-1, nullptr, WNOHANG) > 0) {
    }
  }

  std::map<std::string, std::string> env() const {
    return {{"HOME", home_.path().string()},
            {"XDG_CONFIG_HOME", (home_ / "config").string()},
            {"XDG_DATA_HOME", (home_ / "share").string()},
            {"XDG_RUNTIME_DIR", run_dir().string()},
            {"JVR_DATA_DIR", data().string()},
            {"JVR_KEYCHAIN_SERVICE", "JVR-test-crash"},
            {"JVR_OFFSCREEN", "1"},
            {"JVR_CRASH_TEST", "1"}};
  }
  void start(const std::vector<std::string>& args = {}) {
    fs::create_directories(run_dir());
    fs::permissions(run_dir(), fs::perms::owner_all);
    // The first run's language window and browser offer belong to their own checks.
    fs::create_directories(data());
    if (!fs::exists(data() / "downloads.json"))
      std::ofstream(data() / "downloads.json")
          << R"({"version":2,"next_id":1,"items":[],"settings":{"language":"en",)"
             R"("language_asked":true,"helpers_asked":true,"extension_never_ask":true}})";
    program_ = session_->start(JVR_APP_PROGRAM, args, env());
  }
  // A second start that hands its command to the running program.
  void hand_over(const std::vector<std::string>& args) {
    jvr_test::Child::Options options;
    options.env = env();
    options.env["DISPLAY"] = session_->display();
    options.env["ASAN_OPTIONS"] = "detect_leaks=0";
    jvr_test::Child second(JVR_APP_PROGRAM, args, options);
    EXPECT_EQ(second.wait(120s), 0);
  }

  fs::path data() const { return home_ / "data"; }
  // The monitors of the session before may still be writing their last lines: what they wrote
  // is moved aside for the next session, not removed under them.
  void set_aside(const fs::path& folder) {
    std::error_code gone;
    fs::rename(folder, home_ / ("set-aside-" + std::to_string(++set_aside_count_)), gone);
  }
  fs::path run_dir() const { return home_ / "run"; }
  std::string log(const char* name = "jvr") const {
    return read_or_empty(data() / "logs" / (std::string(name) + ".log"));
  }
  bool log_has(const std::string& part, const char* name = "jvr") const {
    return jvr_test::until([&] { return log(name).find(part) != std::string::npos; }, 120s);
  }

  // The monitor of the program: the copy whose command line names the program as its parent.
  std::optional<std::vector<std::string>> monitor_line() {
    const std::string parent = std::to_string(program_->pid());
    for (const auto& entry : fs::directory_iterator("/proc")) {
      const auto args = split_nul(read_or_empty(entry.path() / "cmdline"));
      const auto flag = std::ranges::find(args, "--crash-monitor");
      if (flag == args.end() || args.back() != parent) continue;
      monitor_ = std::stoi(entry.path().filename().string());
      return std::vector<std::string>(flag, args.end());
    }
    return std::nullopt;
  }
  // Once the program has ended and left the monitor to this test: the monitor's exit code.
  std::optional<int> monitor_end() {
    std::optional<int> code;
    jvr_test::until(
        [&] {
          int status = 0;
          if (::waitpid(monitor_, &status, WNOHANG) != monitor_) return false;
          code = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
          monitor_ = -1;
          return true;
        },
        120s);
    return code;
  }
  // The report window's Close, pressed through the accessibility actions.
  void close_report() {
    const std::string title = "Skerry Download Manager crash report";
    ASSERT_TRUE(session_->wait_dump([&](const GuiSession::Json& d) {
      const auto* w = GuiSession::window(d, title);
      return w && GuiSession::node(*w, [](const GuiSession::Json& n) {
               return n["label"] == "Close" && n["enabled"] == true;
             });
    })) << log("monitor");
    session_->act({{"window", title}, {"label", "Close"}, {"action", "click"}});
  }
  std::vector<fs::path> crashes() const {
    std::vector<fs::path> files;
    std::error_code ignored;
    for (const auto& entry : fs::directory_iterator(data() / "crashes", ignored))
      files.push_back(entry.path());
    std::ranges::sort(files);
    return files;
  }

  // The freeze report once it is in place (it is written under another name first), with its
  // dump beside it.
  std::optional<fs::path> freeze_report() const {
    std::optional<fs::path> found;
    jvr_test::until(
        [&] {
          const auto files = crashes();
          const auto report = std::ranges::find_if(
              files, [](const fs::path& f) { return f.string().ends_with("-freeze.txt"); });
          if (report == files.end()) return false;
          found = *report;
          return true;
        },
        120s);
    return found;
  }

  // The program up and its monitor listening, as both logs tell.
  void start_watched() {
    start();
    ASSERT_TRUE(log_has("crash reports on")) << log();
    const auto line = monitor_line();
    ASSERT_TRUE(line) << "no --crash-monitor process";
    const std::string socket =
        (run_dir() / ("jvr-crash-" + std::to_string(program_->pid()) + ".sock")).string();
    EXPECT_EQ(*line, (std::vector<std::string>{"--crash-monitor", socket, "--data", data().string(),
                                               "--parent", std::to_string(program_->pid())}));
    EXPECT_NE(log().find("crash monitor " + std::to_string(monitor_) + " listening"),
              std::string::npos);
    EXPECT_TRUE(log_has("crash monitor (process " + std::to_string(monitor_) + ") for " +
                            std::to_string(program_->pid()),
                        "monitor"));
  }

  static GuiSession* session_;
  jvr_test::TempDir home_;
  std::unique_ptr<jvr_test::Child> program_;
  pid_t monitor_ = -1;
  int set_aside_count_ = 0;
};

GuiSession* CrashMonitor::session_ = nullptr;

TEST_F(CrashMonitor, ACleanExitEndsTheMonitorQuietlyAndRemovesItsSocket) {
  ASSERT_NO_FATAL_FAILURE(start_watched());
  const fs::path socket = run_dir() / ("jvr-crash-" + std::to_string(program_->pid()) + ".sock");
  EXPECT_TRUE(fs::exists(socket));
  hand_over({"-exit"});
  EXPECT_EQ(program_->wait(120s), 0);
  EXPECT_EQ(monitor_end(), 0);
  const std::string monitor = log("monitor");
  EXPECT_EQ(std::ranges::count(monitor, '\n'), 1) << monitor;
  EXPECT_FALSE(fs::exists(socket));
  EXPECT_FALSE(fs::exists(data() / "crashes"));
}

TEST_F(CrashMonitor, EachCrashTestAndAKillLeaveTheirDumpOrExitReport) {
  struct Case {
    const char* name;
    const char* dump;             // the dump's ending, none for an exit report
    const char* report_text;      // in the report beside it
    const char* named = nullptr;  // a function of the program named in its frames
  };
  const Case cases[] = {
      {"crash", "-crash.dmp", "Description: JVR crashed",
       "skerrydownloadmanager::crash::(anonymous namespace)::fault()"},
      {"panic", "-panic.dmp", "crash test: a panic on purpose",
       "skerrydownloadmanager::crash::test("},
      {"abort", nullptr, nullptr},
      {"kill", nullptr, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TearDown();
    set_aside(data());
    ASSERT_NO_FATAL_FAILURE(start_watched());
    if (std::string_view(c.name) == "kill") {
      ::kill(program_->pid(), SIGKILL);
    } else {
      hand_over({"-show", std::string("crash-test:") + c.name});
    }
    program_->wait(120s);
    if (c.dump) {
      // The report window makes the report beside the dump; its Close ends the monitor.
      EXPECT_TRUE(jvr_test::until([&] { return crashes().size() == 2; }, 120s)) << log("monitor");
      close_report();
    }
    EXPECT_EQ(monitor_end(), 0);
    const auto files = crashes();
    const std::string monitor = log("monitor");
    if (!c.dump) {
      ASSERT_EQ(files.size(), 1u) << monitor;
      EXPECT_TRUE(files[0].string().ends_with("-exit.txt")) << files[0];
      EXPECT_NE(monitor.find("JVR ended unexpectedly: " + files[0].string()), std::string::npos)
          << monitor;
      continue;
    }
    ASSERT_EQ(files.size(), 2u) << monitor;
    EXPECT_TRUE(files[0].string().ends_with(c.dump)) << files[0];
    EXPECT_NE(
        monitor.find(std::string("crash monitor: ") + (c.name) + " dump at " + files[0].string()),
        std::string::npos)
        << monitor;
    struct stat st {};
    ASSERT_EQ(::stat(files[0].c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    const std::string dump = read_or_empty(files[0]);
    EXPECT_TRUE(dump.starts_with("MDMP"));
    const std::set<std::uint32_t> expected{
        3, 4, 5, 6, 7, 24, 0x47670003, 0x47670004, 0x47670006, 0x47670008, 0x47670009};
    EXPECT_EQ(streams_of(dump), expected);
    EXPECT_EQ(files[1], fs::path(files[0]).replace_extension(".txt"));
    const std::string report = read_or_empty(files[1]);
    EXPECT_NE(report.find(c.report_text), std::string::npos) << report;
    EXPECT_NE(report.find(c.named), std::string::npos) << report;
    if (std::string_view(c.name) == "panic") {
      EXPECT_TRUE(
          read_or_empty(data() / "crash.log").starts_with("crash test: a panic on purpose"));
      const std::string jvr = log();
      const auto at = jvr.find("panic: crash test: a panic on purpose at ");
      ASSERT_NE(at, std::string::npos) << jvr;
      EXPECT_NE(jvr.find(" (main)", at), std::string::npos);
    }
  }
}

TEST_F(CrashMonitor, AnIncompleteMonitorLineStartsTheOrdinaryProgram) {
  const std::vector<std::vector<std::string>> lines = {
      {"--crash-monitor", "x", "--data", "d"},
      {"--crash-monitor", "x", "--data", "d", "--parent", "-1"},
  };
  for (const auto& args : lines) {
    SCOPED_TRACE(args.back());
    TearDown();
    set_aside(data());
    start(args);
    // The ordinary start: its own log, and a monitor of its own.
    ASSERT_TRUE(log_has("crash reports on")) << log();
    EXPECT_TRUE(monitor_line());
    EXPECT_FALSE(fs::exists("d"));
    hand_over({"-exit"});
    EXPECT_EQ(program_->wait(120s), 0);
  }
}

}  // namespace

TEST_F(CrashMonitor, ASpinningWindowIsReportedFrozenAndAnswersAgain) {
  ASSERT_NO_FATAL_FAILURE(start_watched());
  EXPECT_TRUE(log_has("window opened: main")) << log();
  hand_over({"-show", "crash-test:spin"});
  ASSERT_TRUE(log_has("a slow frame: its logic took 12")) << log();
  // The spin ran in the frame's first step; the slow frame is blamed on the step that took
  // longest.
  const std::string jvr = log();
  std::size_t at = 0;
  for (const std::string_view line :
       {"crash test: spin",
        "the window stopped responding (8 s into a frame, in its logic, at the commands that "
        "came in)",
        "the window thread ran ", " ms meanwhile (", " page faults)", "the window answers again",
        "a slow frame: its logic took 12", " ms (at the commands that came in)"}) {
    at = jvr.find(line, at);
    ASSERT_NE(at, std::string::npos) << line << "\n" << jvr;
  }
  // The freeze dump and its report, written while the window thread still spun.
  const auto placed = freeze_report();
  ASSERT_TRUE(placed) << log("monitor");
  const auto files = crashes();
  ASSERT_EQ(files.size(), 2u);
  EXPECT_TRUE(files[0].string().ends_with("-freeze.dmp")) << files[0];
  const std::string report = read_or_empty(*placed);
  EXPECT_NE(report.find("Description: The window stopped responding"), std::string::npos) << report;
  // The dump read back: the window thread by its name and id, the modules, idle workers grouped.
  EXPECT_NE(
      report.find("-- Window thread (frozen): main (" + std::to_string(program_->pid()) + ") --"),
      std::string::npos)
      << report;
  const auto modules = report.find("-- Modules --");
  ASSERT_NE(modules, std::string::npos) << report;
  EXPECT_NE(report.find("libc.so.6", modules), std::string::npos);
  EXPECT_NE(report.find(" threads: "), std::string::npos) << report;
  const auto unnamed = report.find("No symbols for: ");
  ASSERT_NE(unnamed, std::string::npos) << report;
  const std::string list = report.substr(unnamed + 16, report.find('\n', unnamed) - unnamed - 16);
  std::vector<std::string> names;
  for (std::size_t at = 0; at <= list.size();) {
    const auto comma = list.find(", ", at);
    names.push_back(list.substr(at, comma == std::string::npos ? std::string::npos : comma - at));
    if (comma == std::string::npos) break;
    at = comma + 2;
  }
  EXPECT_TRUE(std::ranges::is_sorted(names)) << list;
}

TEST_F(CrashMonitor, AfterAFreezeThatRecoversTheRestOfTheSessionIsStillReported) {
  ASSERT_NO_FATAL_FAILURE(start_watched());
  EXPECT_TRUE(log_has("window opened: main")) << log();
  const pid_t first_monitor = monitor_;
  hand_over({"-show", "crash-test:spin"});
  ASSERT_TRUE(log_has("the window answers again")) << log();
  ASSERT_TRUE(freeze_report()) << log("monitor");
  // The freeze's window hears that the program answers again and no longer offers to end it.
  EXPECT_TRUE(
      log_has("crash report: JVR answers again; it is no longer offered to end it", "monitor"))
      << log("monitor");
  // A second monitor watches the rest of the session.
  const auto listening = [&] {
    const std::string jvr = log();
    const auto at = jvr.find(" listening");
    return at != std::string::npos && jvr.find(" listening", at + 1) != std::string::npos;
  };
  ASSERT_TRUE(jvr_test::until(listening, 120s)) << log();
  hand_over({"-show", "crash-test:panic"});
  program_->wait(120s);
  const auto panic_report = [&] {
    return std::ranges::any_of(
        crashes(), [](const fs::path& f) { return f.string().ends_with("-panic.txt"); });
  };
  EXPECT_TRUE(jvr_test::until(panic_report, 120s)) << log("monitor");
  const auto files = crashes();
  EXPECT_TRUE(std::ranges::any_of(files, [](const fs::path& f) {
    return f.string().ends_with("-panic.dmp");
  })) << log("monitor");
  // Both monitors outlive the program; each is this test's to end.
  const std::string parent = std::to_string(program_->pid());
  for (const auto& entry : fs::directory_iterator("/proc")) {
    const auto args = split_nul(read_or_empty(entry.path() / "cmdline"));
    if (std::ranges::find(args, "--crash-monitor") == args.end() || args.back() != parent) continue;
    const pid_t pid = std::stoi(entry.path().filename().string());
    if (pid != first_monitor) ::kill(pid, SIGKILL);
  }
}

// What befalls a program after its freeze, while the freeze's report window is open, is
// reported by that monitor too when no fresh monitor could start (its socket's place is taken).
TEST_F(CrashMonitor, APanicOrAKillThatReachesTheMonitorOfAFreezeGetsItsOwnReport) {
  struct Case {
    const char* name;
    bool kill;
    const char* report;
  };
  for (const Case c : {Case{"a panic", false, "-panic.txt"}, Case{"a kill", true, "-exit.txt"}}) {
    SCOPED_TRACE(c.name);
    set_aside(data() / "crashes");
    set_aside(data() / "logs");
    ASSERT_NO_FATAL_FAILURE(start_watched());
    EXPECT_TRUE(log_has("window opened: main")) << log();
    fs::create_directories(run_dir() /
                           ("jvr-crash-" + std::to_string(program_->pid()) + "-1.sock") / "taken");
    hand_over({"-show", "crash-test:spin"});
    ASSERT_TRUE(log_has("crash monitor exited before it listened")) << log();
    ASSERT_TRUE(log_has("the window answers again")) << log();
    ASSERT_TRUE(freeze_report()) << log("monitor");
    if (c.kill)
      program_->kill(SIGKILL);
    else
      hand_over({"-show", "crash-test:panic"});
    program_->wait(120s);
    const auto has = [&](std::string_view end) {
      return std::ranges::any_of(crashes(),
                                 [&](const fs::path& f) { return f.string().ends_with(end); });
    };
    EXPECT_TRUE(jvr_test::until([&] { return has(c.report); }, 120s)) << log("monitor");
    if (!c.kill) {
      EXPECT_TRUE(has("-panic.dmp")) << log("monitor");
    }
    EXPECT_TRUE(has("-freeze.txt")) << log("monitor");
    TearDown();
    monitor_ = -1;
  }
}

namespace {

// A report's frames of the thread under `header`: each frame's module and offset, or its
// function where the frame is named.
struct ReportFrame {
  std::string module;
  std::uint64_t offset = 0;
  std::string function;
};

std::vector<ReportFrame> frames_under(const std::string& report, const std::string& header) {
  std::vector<ReportFrame> out;
  const auto at = report.find(header);
  if (at == std::string::npos) return out;
  std::istringstream in(report.substr(report.find('\n', at) + 1));
  std::string line;
  while (std::getline(in, line) && !line.empty()) {
    const auto colon = line.find(": ");
    if (colon == std::string::npos || line.starts_with("       at ")) continue;
    const std::string text = line.substr(colon + 2);
    const auto plus = text.rfind(" + 0x");
    if (plus == std::string::npos) {
      out.push_back({"", 0, text});
    } else {
      out.push_back({text.substr(0, plus), std::stoull(text.substr(plus + 5), nullptr, 16), ""});
    }
  }
  return out;
}

// The frames of the frozen window thread of process `pid` in a freeze report.
std::vector<ReportFrame> window_frames(const std::string& report, pid_t pid) {
  return frames_under(report, "-- Window thread (frozen): main (" + std::to_string(pid) + ") --");
}

// The first frames of thread `tid` as eu-stack unwinds and names the live process: each
// frame's function, or where it names none, its module and offset from the lowest mapping of
// the module's file.
std::vector<ReportFrame> eu_stack(pid_t pid, pid_t tid, std::size_t count) {
  std::map<std::string, std::uint64_t> bases;
  std::vector<std::tuple<std::uint64_t, std::uint64_t, std::string>> maps;
  std::ifstream in("/proc/" + std::to_string(pid) + "/maps");
  for (std::string line; std::getline(in, line);) {
    std::istringstream fields(line);
    std::string range, perms, offset, device, inode, path;
    fields >> range >> perms >> offset >> device >> inode;
    std::getline(fields >> std::ws, path);
    if (!path.starts_with("/")) continue;
    const auto dash = range.find('-');
    const std::uint64_t start = std::stoull(range.substr(0, dash), nullptr, 16);
    const std::uint64_t end = std::stoull(range.substr(dash + 1), nullptr, 16);
    maps.emplace_back(start, end, path);
    auto [it, fresh] = bases.emplace(path, start);
    if (!fresh) it->second = std::min(it->second, start);
  }
  std::vector<ReportFrame> out;
  FILE* pipe = ::popen(
      ("timeout 120 eu-stack -n 16 -p " + std::to_string(pid) + " 2>/dev/null").c_str(), "r");
  if (!pipe) return out;
  bool ours = false;
  char buffer[4096];
  while (std::fgets(buffer, sizeof buffer, pipe)) {
    std::string line(buffer);
    if (line.ends_with('\n')) line.pop_back();
    if (line.starts_with("TID ")) ours = line == "TID " + std::to_string(tid) + ":";
    if (!ours || !line.starts_with("#") || out.size() == count) continue;
    const auto x = line.find("0x");
    if (x == std::string::npos) continue;
    const auto end = line.find(' ', x);
    const std::uint64_t pc = std::stoull(line.substr(x + 2, end - x - 2), nullptr, 16);
    ReportFrame frame{"?", pc, ""};
    if (end != std::string::npos) frame.function = line.substr(line.find_first_not_of(' ', end));
    if (!frame.function.empty()) {
      out.push_back(frame);
      continue;
    }
    for (const auto& [start, stop, path] : maps)
      if (pc >= start && pc < stop)
        frame = {fs::path(path).filename().string(), pc - bases[path], ""};
    out.push_back(frame);
  }
  ::pclose(pipe);
  return out;
}

// The line of a report that starts with `prefix`, without it.
std::string report_line(const std::string& report, const std::string& prefix) {
  std::istringstream in(report);
  for (std::string line; std::getline(in, line);)
    if (line.starts_with(prefix)) return line.substr(prefix.size());
  return {};
}

}  // namespace

TEST_F(CrashMonitor, AFrozenWindowsFramesAreThoseOfAnOutsideUnwinderAndTheStoreNamesThemFirst) {
  if (std::system("command -v eu-stack >/dev/null 2>&1") != 0) GTEST_SKIP() << "no eu-stack";
  ASSERT_NO_FATAL_FAILURE(start_watched());
  hand_over({"-show", "crash-test:freeze"});
  const auto first = freeze_report();
  ASSERT_TRUE(first) << log("monitor");
  const std::string report = read_or_empty(*first);
  const auto ours = window_frames(report, program_->pid());
  ASSERT_GE(ours.size(), 5u) << report;
  // The window thread waits for ever, so the live process still shows the dumped stack.
  // Ours are named from the modules' own tables, as eu-stack names them; ours also list the
  // calls inlined into a frame, so theirs come in the same order among ours.
  const auto theirs = eu_stack(program_->pid(), program_->pid(), 5);
  ASSERT_EQ(theirs.size(), 5u);
  std::size_t at = 0;
  for (std::size_t i = 0; i < 5; ++i) {
    SCOPED_TRACE(i);
    const auto same = [&](const ReportFrame& f) {
      if (!theirs[i].function.empty()) return f.function == theirs[i].function;
      // A caller is looked up by its call, one byte before the return address.
      return f.module == theirs[i].module &&
             (f.offset == theirs[i].offset || (i > 0 && f.offset + 1 == theirs[i].offset));
    };
    const auto found =
        std::find_if(ours.begin() + static_cast<std::ptrdiff_t>(at), ours.end(), same);
    ASSERT_NE(found, ours.end()) << theirs[i].function << " " << theirs[i].module << "\n" << report;
    at = static_cast<std::size_t>(found - ours.begin()) + 1;
  }
  EXPECT_NE(ours[0].function, "") << report;

  // The program's symbols in the store of its version name its frames in the next report.
  const std::string exe =
      fs::read_symlink("/proc/" + std::to_string(program_->pid()) + "/exe").string();
  const std::string program = fs::path(exe).filename().string();
  const std::string modules = report.substr(report.find("-- Modules --"));
  std::istringstream rows(modules);
  std::string id;
  for (std::string row; std::getline(rows, row);) {
    std::istringstream fields(row);
    std::string base, name, version, debug_id;
    fields >> base >> name >> version >> debug_id;
    if (name == program) id = debug_id.empty() ? version : debug_id;
  }
  ASSERT_FALSE(id.empty()) << modules;
  const std::string jvr = report_line(report, "JVR: ");
  const std::string version = jvr.substr(0, jvr.find(' '));
  ASSERT_FALSE(version.empty()) << report;
  const fs::path sym = data() / "symbols" / version / program / id / (program + ".sym");
  fs::create_directories(sym.parent_path());
  std::ofstream(sym) << jvr_test::sym_from_nm(exe, id);
  TearDown();
  // A fresh start, its log and crashes its own; the store stays.
  set_aside(data() / "logs");
  set_aside(data() / "crashes");
  ASSERT_NO_FATAL_FAILURE(start_watched());
  hand_over({"-show", "crash-test:freeze"});
  const auto again = freeze_report();
  ASSERT_TRUE(again) << log("monitor");
  const std::string named = read_or_empty(*again);
  const auto frames = window_frames(named, program_->pid());
  ASSERT_GE(frames.size(), 2u) << named;
  EXPECT_NE(frames[1].function.find("crash_test_freeze"), std::string::npos) << named;
  // Every frame of the window thread in the program is named.
  EXPECT_TRUE(std::ranges::none_of(frames, [&](const ReportFrame& f) {
    return f.module == program;
  })) << named;
}

TEST_F(CrashMonitor, TwoSpinsInTheClockGiveOneSignatureAndNameTheSpinningFunction) {
  std::vector<std::string> signatures;
  for (int run = 0; run < 2; ++run) {
    SCOPED_TRACE(run);
    if (run > 0) {
      TearDown();
      set_aside(data());
    }
    ASSERT_NO_FATAL_FAILURE(start_watched());
    hand_over({"-show", "crash-test:spin"});
    const auto placed = freeze_report();
    ASSERT_TRUE(placed) << log("monitor");
    const std::string report = read_or_empty(*placed);
    const auto frames = window_frames(report, program_->pid());
    ASSERT_FALSE(frames.empty()) << report;
    // Inside the clock's code in the vDSO, or around it, and the loop that spins beneath.
    EXPECT_TRUE(frames[0].module == "[vdso]" || !frames[0].function.empty()) << report;
    EXPECT_TRUE(std::ranges::any_of(frames, [](const ReportFrame& f) {
      return f.function.contains("crash_test_spin");
    })) << report;
    const std::string signature = report_line(report, "Signature: ");
    EXPECT_FALSE(signature.contains("0x")) << signature;
    signatures.push_back(signature);
    ASSERT_TRUE(log_has("the window answers again")) << log();
  }
  EXPECT_EQ(signatures[0], signatures[1]);
}

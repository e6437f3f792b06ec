/*
 * Checks crash reports from their input notes to the file on disk, by comparing whole texts and
 * small pieces of them. A fixture supplies a temporary data folder with a log, and two helpers
 * build hand-made dump analyses. The golden test runs these through make(), which returns the
 * report and writes it under the crashes folder. Other tests call text() directly with an Input,
 * so nothing has to be on disk, or try the helpers for scrubbing, paths, durations and names. The
 * clock is a fixed instant, because the expected times, file names and opening phrase all depend
 * on it.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <chrono>
#include <regex>

#include "jvr_crash/github/github.hpp"
#include "jvr_crash/logs/logs.hpp"
#include "jvr_crash/monitor/paths.hpp"
#include "jvr_crash/report/report.hpp"
#include "jvr_platform/system_info.hpp"
#include "jvr_test/temp_dir.hpp"

namespace jvr_crash::report::text_test {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono;

// Module name given to frames of the program itself. It also stands in the module lists of the
// analyses. In the freeze case the signature passes over the libc.so.6 frame on top and takes the
// first frame of this module.
constexpr const char* kMain = "skerrydownloadmanager-window";

// 2026-03-05T13:07:09Z
const system_clock::time_point kNow = sys_days(year(2026) / March / 5) + 13h + 7min + 9s;

Frame fn(std::string function, std::optional<std::string> file = {},
         std::optional<std::uint32_t> line = {}) {
  Frame f;
  f.function = std::move(function);
  f.file = std::move(file);
  f.line = line;
  f.module = kMain;
  // Named frames print without their offset, so this value appears nowhere in the expected texts.
  f.offset = 0x1234;
  return f;
}

// Builds a frame without a function, which the report shows as module plus offset: "libc.so.6 +
// 0x9f3a4". With no module either, a question mark takes the module's place.
Frame bare(std::optional<std::string> module, std::uint64_t offset) {
  Frame f;
  f.module = std::move(module);
  f.offset = offset;
  return f;
}

// A data folder that is also the user's home, with a log that names both.
struct Fixture {
  jvr_test::TempDir data;
  // Initialised from data, so it must stay declared after it: members are constructed in the order
  // of their declaration.
  std::string home = data.path().string();

  // Writes the log before any report is made, since make() reads it from the data folder. The
  // first line carries a user name, a password and a query, the second the home folder. Both must
  // be gone or shortened in kLogSection.
  Fixture() {
    fs::create_directories(logs::dir(data.path()));
    jvr_test::write_file(logs::current(logs::dir(data.path()), "jvr"),
                         "2026-03-05T13:07:01.000001Z  INFO main jvr_engine::download: fetching "
                         "https://u:p@h.test/x?t=1\n"
                         "2026-03-05T13:07:02.000002Z  WARN main skerrydownloadmanager::app: "
                         "saved \"" +
                             home + "/Downloads/a.zip\"\n");
  }

  // Everything make() takes besides the kind and the notes. The dump is just a path here; no such
  // file is created, and the report needs only its name.
  Sources sources(std::optional<Analysis> analysis = {}, bool with_dump = false) const {
    Sources s;
    s.data = data.path();
    s.now = kNow;
    s.home = home;
    s.analysis = std::move(analysis);
    if (with_dump) s.dump = monitor::crashes_dir(data.path()) / "2026-03-05_14-07-09-crash.dmp";
    return s;
  }

  // The start time lies 3725 s before kNow, which is 1 h 2 min 5 s. The report drops the seconds
  // once there are hours, hence "Running for: 1 h 2 min". The fields are filled by position, so a
  // new field in the middle of Session shifts those after it.
  protocol::Session session() const {
    return protocol::Session{"1.0.10",
                             "abc1234",
                             "Built from source",
                             "Linux",
                             jvr_platform::os_version(),
                             "x86_64",
                             "system",
                             true,
                             4711,
                             home + "/jvr/skerrydownloadmanager-window",
                             system_clock::to_time_t(kNow) - 3725,
                             "OpenGL 3.3 (llvmpipe)"};
  }
};

// An analysis that reaches the special cases of the thread and module lists: equal stacks, a stack
// too long to print whole, a thread without a name, a frame without a module and a module without
// a version.
Analysis crash_analysis(const std::string& home) {
  Analysis a;
  std::vector<Frame> worker;
  // Thirteen frames are one more than the report prints for these threads: frames 0 to 11 appear,
  // then a line saying "1 more".
  for (int i = 0; i < 13; ++i)
    worker.push_back(fn("jvr_engine::step" + std::to_string(i) + "()"));
  std::vector<Frame> other = worker;
  // The two stacks differ in their last frame alone, which falls beyond the twelve printed. The
  // report still folds threads 6 and 8 into one "2 threads" section, so a difference that is not
  // shown does not split them.
  other.back() = bare("libc.so.6", 0x77);
  a.threads = {
      Thread{5,
             "main",
             {fn("skerrydownloadmanager::app::App::logic()",
                 home + "/src/jvr/crates/app/src/app.cpp", 41),
              bare("libc.so.6", 0x9f3a4), fn("tk::run()", "/usr/include/c++/12/bits/invoke.h")}},
      Thread{6, "worker", worker},
      Thread{8, std::nullopt, other},
      Thread{9, "watch", {bare(std::nullopt, 0x7f0000000010)}},
  };
  a.modules = {
      analyze::ModuleInfo{kMain, std::nullopt, kMain, "ABCDEF0123", 0x10000, 0x5000},
      analyze::ModuleInfo{"libc.so.6", "2.36", "libc.so.6", "0011AA", 0x7f0000001000, 0x1000}};
  a.os = "linux";
  a.os_version = "0.0.0 Linux 6.1.0";
  a.cpu = "amd64";
  a.cpu_info = "GenuineIntel family 6";
  a.cpu_count = 4;
  a.reason = "SIGSEGV /0x00000000";
  a.crash_address = 0x10;
  // Picks the thread that is printed first, under the heading "Thread that crashed: main (5)".
  a.requesting_thread = 5;
  a.no_symbols = {"libc.so.6"};
  return a;
}

// The analysis of a dump that was asked for, not caused by a fault. The window thread, 20, is
// deliberately second in the list and is not the requesting thread, so the report can put it first
// only by following the freeze note.
Analysis freeze_analysis() {
  Analysis a;
  a.threads = {
      Thread{21, "jvr worker", {fn("jvr_engine::run()")}},
      Thread{20,
             "main",
             {Frame{"__futex_abstimed_wait_common", std::nullopt, std::nullopt, "libc.so.6", 0x8a},
              fn("skerrydownloadmanager::app::App::paint_frame()",
                 "/build/crates/app/src/paint.cpp", 12)}},
  };
  a.modules = {analyze::ModuleInfo{kMain, "1.0.10.0", kMain, "AB", 0x400000, 0x5000}};
  a.os = "linux";
  a.cpu = "amd64";
  a.cpu_count = 2;
  a.requested = true;
  // A freeze report leaves out the reason and the address; neither appears in the expected text of
  // that case.
  a.reason = "Simulated exception 0x0CCA11ED";
  a.crash_address = 0;
  a.requesting_thread = 21;
  return a;
}

// Gives the permission bits as four octal digits, such as "0600". The mask keeps at most four
// digits, so the text and its terminator fit in the buffer. A failed stat gives "missing", which
// makes the comparison fail with a readable word.
std::string file_mode(const fs::path& path) {
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0) return "missing";
  char text[8];
  std::snprintf(text, sizeof text, "%04o", st.st_mode & 07777);
  return text;
}

// The second line belongs to kNow: the bytes of its time text add up to 1090, and 1090 % 5 = 0
// selects the first phrase. Another kNow may need another phrase here as well as another time.
constexpr std::string_view kHead =
    "---- Skerry Download Manager crash report ----\n"
    "// Sorry about that.\n"
    "\n"
    "Time: 2026-03-05T13:07:09Z\n";

// The fixture's log as a report must show it: the address has lost "u:p@" and "?t=1", and the home
// folder has become "~". The blank line that closes the section is included.
constexpr std::string_view kLogSection =
    "-- What JVR was doing (its log) --\n"
    "2026-03-05T13:07:01.000001Z  INFO main jvr_engine::download: fetching https://h.test/x\n"
    "2026-03-05T13:07:02.000002Z  WARN main skerrydownloadmanager::app: saved "
    "\"~/Downloads/a.zip\"\n"
    "\n";

// Built at run time because the system's version comes from the machine running the test. It ends
// without a blank line, so that the crash case can continue with the lines taken from the
// analysis; the panic and exit cases append the blank line themselves.
std::string session_details() {
  return "-- System details --\n"
         "JVR: 1.0.10 (abc1234)\n"
         "Installed with: Built from source\n"
         "System: " +
         jvr_platform::os_version() +
         " (x86_64)\n"
         "Language: system\n"
         "Theme: dark\n"
         "Program: ~/jvr/skerrydownloadmanager-window\n"
         "Running for: 1 h 2 min\n";
}

// Compares complete reports, so any change of wording, order or spacing shows up here. Each kind
// gets a different mix of notes, and lines whose data is absent must vanish: the freeze case has
// no session, hence no "JVR:" or "Running for:" line.
TEST(ReportGolden, EachKindFromFixtureNotesAnalysesAndLogs) {
  Fixture f;
  const std::string crashes = monitor::crashes_dir(f.data.path()).string();

  protocol::Notes crash;
  crash.session = f.session();
  crash.app_state = protocol::AppState{3, 1, 2, {"about", "main"}, 1.25f};

  protocol::Notes panic;
  panic.session = f.session();
  // An empty renderer must drop the "Drawing with:" line, which the crash and exit cases keep.
  panic.session->renderer.clear();
  // The place is used twice. The body keeps line and column behind a shortened home,
  // "~/src/crates/engine/src/queue.cpp:88:17", while the signature drops the column and all before
  // "crates/". The blank last line of the stack trace must not reach the report.
  panic.panic =
      protocol::Panic{"index out of range", f.home + "/src/crates/engine/src/queue.cpp:88:17",
                      "main", "   0: jvr::panic\n   1: skerrydownloadmanager::app::App::run\n \n"};

  protocol::Notes freeze;
  // The window's thread ran 700 ms of 7000 ms and its top frame is a futex wait, so the report
  // calls it waiting: "it ran 0.7 of 7.0 s". The 12 page faults go unmentioned, as that wording
  // has no place for them.
  freeze.freeze = protocol::Freeze{20, true, 7, protocol::Busy{7000, 700, 12}, "paint"};
  freeze.answered_again = true;
  freeze.app_state = protocol::AppState{0, 0, 1, {"main"}, 1};

  protocol::Notes exit;
  exit.session = f.session();

  // One report to make and what must come out. With a dump, the report takes the dump's name with
  // ".txt", so the path is a fixed text. Without one, the name comes from monitor::stem, which
  // uses local time, so the expected path calls it too.
  struct Case {
    Kind kind;
    protocol::Notes notes;
    std::optional<Analysis> analysis;
    std::optional<std::string> dump;
    std::string expected_text;
    std::string expected_signature;
    std::string expected_path;
  };
  const Case cases[] = {
      {Kind::Crash, crash, crash_analysis(f.home), "2026-03-05_14-07-09-crash.dmp",
       std::string(kHead) +
           "Description: JVR crashed\n"
           "Signature: crash in skerrydownloadmanager::app::App::logic\n"
           "Dump: 2026-03-05_14-07-09-crash.dmp\n"
           "Drawing with: OpenGL 3.3 (llvmpipe)\n"
           "\n"
           "SIGSEGV /0x00000000 at 0x10\n"
           "\n"
           "-- Thread that crashed: main (5) --\n"
           "  0: skerrydownloadmanager::app::App::logic()\n"
           "       at crates/app/src/app.cpp:41\n"
           "  1: libc.so.6 + 0x9f3a4\n"
           "  2: tk::run()\n"
           "       at c++/12/bits/invoke.h:0\n"
           "\n" +
           std::string(kLogSection) + session_details() +
           "CPU: amd64 GenuineIntel family 6 (4 cores)\n"
           "OS (dump): linux 0.0.0 Linux 6.1.0\n"
           "Downloads: 3 (1 running), queues: 2\n"
           "Windows open: about, main\n"
           "Display scale: 1.25\n"
           "No symbols for: libc.so.6\n"
           "\n"
           "-- 2 threads: worker (6), 8 --\n"
           "  0: jvr_engine::step0()\n"
           "  1: jvr_engine::step1()\n"
           "  2: jvr_engine::step2()\n"
           "  3: jvr_engine::step3()\n"
           "  4: jvr_engine::step4()\n"
           "  5: jvr_engine::step5()\n"
           "  6: jvr_engine::step6()\n"
           "  7: jvr_engine::step7()\n"
           "  8: jvr_engine::step8()\n"
           "  9: jvr_engine::step9()\n"
           " 10: jvr_engine::step10()\n"
           " 11: jvr_engine::step11()\n"
           "     \u2026 1 more\n"
           "\n"
           "-- Thread watch (9) --\n"
           "  0: ? + 0x7f0000000010\n"
           "\n"
           "-- Modules --\n"
           "0x000000010000  skerrydownloadmanager-window                      ABCDEF0123\n"
           "0x7f0000001000  libc.so.6                        2.36             0011AA\n",
       "crash in skerrydownloadmanager::app::App::logic",
       crashes + "/2026-03-05_14-07-09-crash.txt"},
      {Kind::Panic, panic, std::nullopt, std::nullopt,
       std::string(kHead) +
           "Description: JVR hit an internal error and closed\n"
           "Signature: panic in crates/engine/src/queue.cpp:88\n"
           "\n"
           "index out of range\n"
           "  at ~/src/crates/engine/src/queue.cpp:88:17\n"
           "  thread: main\n"
           "\n"
           "-- The panic's own stack trace --\n"
           "   0: jvr::panic\n"
           "   1: skerrydownloadmanager::app::App::run\n"
           "\n" +
           std::string(kLogSection) + session_details() + "\n",
       "panic in crates/engine/src/queue.cpp:88",
       crashes + "/" + monitor::stem(Kind::Panic, kNow) + ".txt"},
      {Kind::Freeze, freeze, freeze_analysis(), "2026-03-05_14-07-09-freeze.dmp",
       std::string(kHead) +
           "Description: The window stopped responding (it recovered)\n"
           "Signature: freeze in skerrydownloadmanager::app::App::paint_frame\n"
           "Dump: 2026-03-05_14-07-09-freeze.dmp\n"
           "\n"
           "The window did not answer for 7 s: one frame never finished. Its thread was waiting "
           "(it ran 0.7 of 7.0 s): a deadlock, or a wait on the disk or the network.\n"
           "When it stopped answering, the window was at: paint.\n"
           "It answered again later.\n"
           "\n"
           "-- Window thread (frozen): main (20) --\n"
           "  0: __futex_abstimed_wait_common\n"
           "  1: skerrydownloadmanager::app::App::paint_frame()\n"
           "       at crates/app/src/paint.cpp:12\n"
           "\n" +
           std::string(kLogSection) +
           "-- System details --\n"
           "CPU: amd64  (2 cores)\n"
           "OS (dump): linux \n"
           "Downloads: 0 (0 running), queues: 1\n"
           "Windows open: main\n"
           "Display scale: 1\n"
           "\n"
           "-- Thread jvr worker (21) --\n"
           "  0: jvr_engine::run()\n"
           "\n"
           "-- Modules --\n"
           "0x000000400000  skerrydownloadmanager-window     1.0.10.0         AB\n",
       "freeze in skerrydownloadmanager::app::App::paint_frame",
       crashes + "/2026-03-05_14-07-09-freeze.txt"},
      {Kind::Exit, exit, std::nullopt, std::nullopt,
       std::string(kHead) +
           "Description: JVR closed unexpectedly\n"
           "Signature: exit in unknown\n"
           "Drawing with: OpenGL 3.3 (llvmpipe)\n"
           "\n"
           "JVR ended without closing normally, and no crash was caught (it may have been ended "
           "from outside, or the system stopped it).\n"
           "\n" +
           std::string(kLogSection) + session_details() + "\n",
       "exit in unknown", crashes + "/" + monitor::stem(Kind::Exit, kNow) + ".txt"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(protocol::word(c.kind));
    Sources sources = f.sources(c.analysis);
    // Set before make(), because the dump decides both the "Dump:" line and the name of the report
    // file.
    if (c.dump) sources.dump = monitor::crashes_dir(f.data.path()) / *c.dump;
    const Made made = make(c.kind, c.notes, sources);
    EXPECT_EQ(made.text, c.expected_text);
    EXPECT_EQ(made.signature, c.expected_signature);
    EXPECT_EQ(made.path, c.expected_path);
    EXPECT_EQ(made.kind, c.kind);
    // The returned report must carry its inputs unchanged; shortening and scrubbing apply to the
    // text, not to the notes or the analysis kept beside it.
    EXPECT_EQ(made.notes, c.notes);
    EXPECT_EQ(made.analysis, c.analysis);
    EXPECT_EQ(made.dump, sources.dump);
    EXPECT_EQ(jvr_test::read_file(made.path), made.text);
    // Owner may read and write, nobody else: a report holds log lines and stack traces.
    EXPECT_EQ(file_mode(made.path), "0600");
    // Guards against the home folder coming through by any route at once: the log, the program
    // path, a source file or the place of a panic.
    EXPECT_EQ(made.text.find(f.home), std::string::npos);
  }
}

// Names hold whole seconds, so reports of one kind made at the same instant want the same name.
// Later ones get "-2" and "-3" instead of overwriting. The third has the same notes as the first
// and still gets a file of its own.
TEST(ReportFile, TwoExitReportsInOneSecondAreBothKept) {
  Fixture f;
  const Made first = make(Kind::Exit, {}, f.sources());
  protocol::Notes later;
  later.closing = true;
  const Made second = make(Kind::Exit, later, f.sources());
  const Made third = make(Kind::Exit, {}, f.sources());
  const fs::path folder = monitor::crashes_dir(f.data.path());
  const std::string stem = monitor::stem(Kind::Exit, kNow);
  EXPECT_EQ(first.path, folder / (stem + ".txt"));
  EXPECT_EQ(second.path, folder / (stem + "-2.txt"));
  EXPECT_EQ(third.path, folder / (stem + "-3.txt"));
  // Read back only after all three are made, so a later report that overwrote an earlier one would
  // be noticed.
  for (const Made* made : {&first, &second, &third}) {
    SCOPED_TRACE(made->path.string());
    EXPECT_EQ(jvr_test::read_file(made->path), made->text);
    EXPECT_EQ(file_mode(made->path), "0600");
  }

  // A file in the way of the crashes folder: no report file, but still the made report.
  jvr_test::TempDir other;
  jvr_test::write_file(other / "crashes", "not a folder");
  Sources blocked = f.sources();
  blocked.data = other.path();
  const Made unwritten = make(Kind::Exit, {}, blocked);
  EXPECT_EQ(unwritten.signature, "exit in unknown");
  EXPECT_FALSE(fs::exists(unwritten.path));
  EXPECT_TRUE(unwritten.text.starts_with("---- Skerry Download Manager crash report ----\n"));
}

// The phrase is chosen by the sum of the time text's bytes modulo five, so a given time gives the
// same phrase again. For 13:07:09 the sum is 1090 and the index 0; one second later "09" becomes
// "10", the sum falls by eight to 1082 and the index is 2.
TEST(ReportText, TheHeadsPhraseFollowsTheTimesByteSum) {
  constexpr std::array<std::string_view, 5> phrases{
      "Sorry about that.", "That wasn't supposed to happen.",
      "Even download managers have bad days.", "This one is on us.",
      "Thank you for sending this; it helps."};
  for (int s = 0; s < 5; ++s) {
    Input input;
    input.time = rfc3339(kNow + seconds(s));
    SCOPED_TRACE(input.time);
    unsigned sum = 0;
    for (char c : input.time)
      sum += static_cast<unsigned char>(c);
    if (s == 0) {
      // Pins the sum itself, so that a change in the time format is told apart from a change in
      // the choice of phrase.
      EXPECT_EQ(sum, 1090u);
    }
    const std::string report = text(Kind::Exit, input);
    const auto line2 = report.find('\n') + 1;
    EXPECT_EQ(report.substr(line2, report.find('\n', line2) - line2),
              "// " + std::string(phrases[sum % 5]));
  }
}

// The wording depends on the measured share of running time and on what the top of the window
// thread's stack is doing. Half the time, 3500 of 7000 ms, earns no verdict; 8900 of 9000 ms
// counts as spinning. Little running time means waiting if the top frame is a known wait such as
// read, and otherwise a computer too busy to run the program.
TEST(ReportText, TheFreezeParagraphSaysWhatTheWindowThreadDid) {
  const std::vector<Frame> in_own_code{fn("skerrydownloadmanager::app::App::logic()")};
  // A window thread found here has already left the slow frame, so its stack cannot explain the
  // freeze. The report must say so and draw no verdict from the measurement.
  const std::vector<Frame> in_event_wait{fn("SDL_WaitEventTimeout")};
  // The sleep alone would look like a wait inside a frame; the caller below it, the loop's own
  // frame function, goes with the "done with that frame" wording.
  const std::vector<Frame> asleep{fn("std::this_thread::sleep_for<long, std::ratio<1l, 1000l> >()"),
                                  fn("tk::(anonymous namespace)::Loop::frame()")};
  const std::vector<Frame> in_a_read{fn("read")};
  // Both times are in milliseconds and are printed as seconds with one decimal: 70 ms and 140 ms
  // each read "0.1". Leaving out the page faults must also leave out the words in brackets about
  // them.
  auto busy = [](std::uint64_t wall, std::uint64_t cpu, std::optional<std::uint64_t> faults = {}) {
    return protocol::Busy{wall, cpu, faults};
  };
  struct Case {
    const char* name;
    std::vector<Frame> frames;
    protocol::Freeze freeze;
    bool answered_again;
    std::string_view expected;
  };
  const Case cases[] = {
      {"without a measurement",
       in_own_code,
       {20, true, 7, std::nullopt, ""},
       false,
       "The window did not answer for 7 s: one frame never finished (a deadlock or an endless "
       "loop).\n\n"},
      {"no verdict",
       in_own_code,
       {20, true, 7, busy(7000, 3500), ""},
       false,
       "The window did not answer for 7 s: one frame never finished. Its thread ran 3.5 of 7.0 "
       "s.\n\n"},
      {"spinning",
       in_own_code,
       {20, true, 9, busy(9000, 8900), ""},
       false,
       "The window did not answer for 9 s: one frame never finished. Its thread ran all along "
       "(8.9 of 9.0 s): an endless or very long loop.\n\n"},
      {"waiting in a read",
       in_a_read,
       {20, true, 7, busy(7000, 70), ""},
       false,
       "The window did not answer for 7 s: one frame never finished. Its thread was waiting (it "
       "ran 0.1 of 7.0 s): a deadlock, or a wait on the disk or the network.\n\n"},
      {"starved, with page faults",
       in_own_code,
       {20, true, 7, busy(7000, 140, 321), ""},
       false,
       "The window did not answer for 7 s: one frame never finished. Its thread ran only 0.1 of "
       "7.0 s, and not in a wait: the computer was too busy to run JVR, or slow to load it from "
       "disk (321 page faults meanwhile). Most likely not a bug in JVR.\n\n"},
      {"starved, faults unknown",
       in_own_code,
       {20, true, 7, busy(7000, 140), ""},
       false,
       "The window did not answer for 7 s: one frame never finished. Its thread ran only 0.1 of "
       "7.0 s, and not in a wait: the computer was too busy to run JVR, or slow to load it from "
       "disk. Most likely not a bug in JVR.\n\n"},
      {"back in the event wait",
       in_event_wait,
       {20, true, 4, busy(4000, 2000), "input"},
       true,
       "The window did not answer for 4 s, but it was back to waiting for events when this "
       "snapshot was taken, so the stacks below don't show what held it. Its thread ran 2.0 of "
       "4.0 s while it did not answer.\n"
       "When it stopped answering, the window was at: input.\n"
       "It answered again later.\n\n"},
      {"asleep after a frame",
       asleep,
       {20, true, 4, std::nullopt, ""},
       false,
       "The window did not answer for 4 s, but it was done with that frame when this snapshot "
       "was taken, so the stacks below don't show what held it.\n\n"},
      {"a dump asked for while running",
       in_own_code,
       {20, true, 0, busy(7000, 7000), "paint"},
       false,
       "A dump asked for while JVR was running (a freeze or a panic): the window thread first.\n"
       "When it stopped answering, the window was at: paint.\n\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Input input;
    input.analysis = Analysis{};
    input.analysis->threads = {Thread{20, std::nullopt, c.frames}};
    input.analysis->modules = {analyze::ModuleInfo{kMain}};
    input.notes.freeze = c.freeze;
    input.notes.answered_again = c.answered_again;
    const std::string report = text(Kind::Freeze, input);
    // Skips two blank lines: the first ends the title and phrase, the second ends the block with
    // time, description and signature. What follows is the paragraph under test.
    const auto from = report.find("\n\n") + 2;
    const auto at = report.find("\n\n", from) + 2;
    // Compares just as many characters as expected, so the stacks behind do not matter. The
    // expected text ends in a blank line, so an extra sentence in the paragraph would still fail.
    EXPECT_EQ(report.substr(at, c.expected.size()), c.expected) << report;
  }
  // A freeze report without a freeze note.
  const std::string bare_report = text(Kind::Freeze, Input{});
  EXPECT_NE(bare_report.find("\n\nA dump asked for while JVR was running (a freeze or a panic): "
                             "the window thread first.\n\n"),
            std::string::npos);
}

TEST(ReportText, HidesTheHomeFolderAndTheSecretsOfLoggedAddresses) {
  struct Scrub {
    std::string_view text;
    std::optional<std::string> home;
    std::string_view expected;
  };
  const Scrub scrubs[] = {
      {"at /home/ann/x and /home/ann", "/home/ann", "at ~/x and ~"},
      {"C:\\Users\\ann\\AppData C:/Users/ann/AppData c:\\users\\ann", "C:\\Users\\ann",
       "~\\AppData ~/AppData c:\\users\\ann"},
      {"/h/x", "/h", "/h/x"},
      {"/home/ann/x", std::nullopt, "/home/ann/x"},
  };
  for (const Scrub& c : scrubs) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(scrub(std::string(c.text), c.home), c.expected);
  }

  struct Url {
    std::string_view line;
    std::string_view expected;
  };
  const Url urls[] = {
      {"get https://u:p@h.test/x?t=1 done", "get https://h.test/x done"},
      {"\"ftp://anon@ftp.test:21/pub/a.iso\",", "\"ftp://ftp.test:21/pub/a.iso\","},
      {"HTTP://h.test?X-Amz-Signature=abc#frag)", "HTTP://h.test"},
      {"https://h.test/a#access_token=abc", "https://h.test/a"},
      {"https://a@b@h.test/p?q", "https://h.test/p"},
      {"two: http://x:y@a.test/1?s=1 http://b.test/2?s=2", "two: http://a.test/1 http://b.test/2"},
      {"not a url: ://x@y?z and 1://a@b", "not a url: ://x@y?z and 1://a@b"},
      {"mail me at ann@h.test?subject=1", "mail me at ann@h.test?subject=1"},
      {"https://", "https://"},
  };
  for (const Url& c : urls) {
    SCOPED_TRACE(c.line);
    EXPECT_EQ(hide_url_secrets(c.line), c.expected);
  }
}

TEST(ReportText, PathsDurationsAndAddressesInTheirShortForms) {
  struct Path {
    std::string_view file;
    std::string_view expected;
  };
  // The path is cut to start at "crates/", or else at "c++/"; when both occur, "crates/" wins.
  // Backslashes become forward slashes, and a path with neither folder stays whole.
  const Path paths[] = {
      {"C:\\build\\crates\\engine\\src\\queue", "crates/engine/src/queue"},
      {"/home/ann/jvr/crates/app/src/app.cpp", "crates/app/src/app.cpp"},
      {"/usr/include/c++/12/bits/stl_vector.h", "c++/12/bits/stl_vector.h"},
      {"/src/crates/x/include/c++/y.h", "crates/x/include/c++/y.h"},
      {"/usr/include/SDL2/SDL.h", "/usr/include/SDL2/SDL.h"},
  };
  for (const Path& c : paths) {
    SCOPED_TRACE(c.file);
    EXPECT_EQ(short_path(c.file), c.expected);
  }
  struct Span {
    std::uint64_t seconds;
    std::string_view expected;
  };
  // The values sit on both sides of each change of unit. Hours do not turn into days: 90061 s is
  // 25 × 3600 + 61, which gives "25 h 1 min" with the last second dropped.
  const Span spans[] = {{0, "0 s"},          {59, "59 s"},
                        {60, "1 min 0 s"},   {3599, "59 min 59 s"},
                        {3600, "1 h 0 min"}, {90061, "25 h 1 min"}};
  for (const Span& c : spans) {
    SCOPED_TRACE(c.seconds);
    EXPECT_EQ(duration(c.seconds), c.expected);
  }
  // Addresses are padded to twelve hex digits so that the module list lines up; the thirteen
  // digits of the last one are kept whole, not cut.
  EXPECT_EQ(module_address(0x10000), "0x000000010000");
  EXPECT_EQ(module_address(0x7ffff7dd1000ull), "0x7ffff7dd1000");
  EXPECT_EQ(module_address(0x1ffff7dd10000ull), "0x1ffff7dd10000");
  EXPECT_EQ(rfc3339(kNow), "2026-03-05T13:07:09Z");
}

// The running time is the report's time, parsed back from its text, minus the session's start. A
// start one second later, as after a clock change, or a time that cannot be parsed must drop the
// line and not print a wrapped or made-up number.
TEST(ReportText, SessionStartedAfterTheReportGivesNoRunningTime) {
  Fixture f;
  Input input;
  input.time = rfc3339(kNow);
  input.notes.session = f.session();
  EXPECT_NE(text(Kind::Exit, input).find("Running for: 1 h 2 min\n"), std::string::npos);
  input.notes.session->started = system_clock::to_time_t(kNow) + 1;
  EXPECT_EQ(text(Kind::Exit, input).find("Running for:"), std::string::npos);
  input.notes.session->started = system_clock::to_time_t(kNow);
  input.time = "not a time";
  EXPECT_EQ(text(Kind::Exit, input).find("Running for:"), std::string::npos);
}

TEST(ReportSources, HereTakesTheHomeFolderFromTheEnvironment) {
  struct Case {
    const char* home;
    std::optional<std::string> expected;
  };
  // The byte 0xff cannot occur in UTF-8, so that home folder counts as unknown, just like an unset
  // variable.
  const Case cases[] = {
      {"/home/ann", "/home/ann"}, {"/home/\xff", std::nullopt}, {nullptr, std::nullopt}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.home ? c.home : "unset");
    // Lives for one round of the loop, so each case sets its own value for HOME.
    jvr_test::ScopedEnv home("HOME", c.home);
    const Sources sources = Sources::here("/data");
    EXPECT_EQ(sources.home, c.expected);
    EXPECT_EQ(sources.data, "/data");
    EXPECT_FALSE(sources.dump);
  }
}

TEST(ReportSources, AnUnreadableDumpLeavesTheReportWithoutAnAnalysis) {
  Fixture f;
  Sources sources = f.sources(crash_analysis(f.home), true);
  // The sources already hold an analysis, so this shows that a failed reading removes it and does
  // not leave an old one behind. The dump's path stays, which is why the report still names the
  // file.
  sources.take(std::unexpected(std::string("not a minidump")));
  EXPECT_FALSE(sources.analysis);
  const Made made = make(Kind::Crash, {}, sources);
  // No crash line, no threads and no modules; the head and the log are still there.
  EXPECT_EQ(made.text.find(" at 0x"), std::string::npos);
  EXPECT_EQ(made.text.find("-- Modules --"), std::string::npos);
  EXPECT_NE(made.text.find("Dump: 2026-03-05_14-07-09-crash.dmp\n"), std::string::npos);
  EXPECT_NE(made.text.find(kLogSection), std::string::npos);
  EXPECT_EQ(made.signature, "crash in unknown");

  // A later successful reading fills the analysis in again, so the earlier failure does not stick.
  sources.take(crash_analysis(f.home));
  EXPECT_EQ(sources.analysis, crash_analysis(f.home));
}

// An analysis with no reason still gets a crash line, with the word "Crash" and address 0. That
// differs from having no analysis at all, where the line is left out.
TEST(ReportText, ACrashWithoutAnExceptionIsACrashAtZero) {
  Input input;
  input.analysis = Analysis{};
  EXPECT_NE(text(Kind::Crash, input).find("\n\nCrash at 0x0\n\n"), std::string::npos);
  input.analysis->reason = "EXCEPTION_ACCESS_VIOLATION_READ";
  input.analysis->crash_address = 0xdeadbeef0;
  EXPECT_NE(text(Kind::Crash, input).find("\n\nEXCEPTION_ACCESS_VIOLATION_READ at 0xdeadbeef0\n\n"),
            std::string::npos);
  // Without a dump's analysis there is nothing to say of the fault.
  EXPECT_EQ(text(Kind::Crash, Input{}).find(" at 0x"), std::string::npos);
}

// A symbol file of the store that stood there but was not read leaves its module unnamed; the
// report says which and why, beside the modules without symbols.
TEST(ReportText, SymbolFilesThatWereNotReadAreNamedWithWhy) {
  Input input;
  input.analysis = Analysis{};
  input.analysis->no_symbols = {"app"};
  input.analysis->unread_symbols = {"app/ABC0/app.sym (a FIFO, not a file)"};
  EXPECT_NE(text(Kind::Crash, input)
                .find("No symbols for: app\n"
                      "Symbol files not read: app/ABC0/app.sym (a FIFO, not a file)\n"),
            std::string::npos);
  input.analysis->unread_symbols.clear();
  EXPECT_EQ(text(Kind::Crash, input).find("Symbol files not read"), std::string::npos);
}

TEST(ReportFile, NamesFollowTheKindAndTheLocalTime) {
  // The hour, the minute and even the day depend on the local time zone: at eleven hours ahead of
  // UTC, 13:07 is already 00:07 on 6 March. Zone offsets of whole minutes leave the seconds at 09,
  // so these are fixed.
  const std::regex name(R"(2026-03-0[456]_\d\d-\d\d-09-(crash|panic|freeze|exit))");
  for (Kind kind : {Kind::Crash, Kind::Panic, Kind::Freeze, Kind::Exit}) {
    SCOPED_TRACE(protocol::word(kind));
    const std::string stem = monitor::stem(kind, kNow);
    EXPECT_TRUE(std::regex_match(stem, name)) << stem;
    EXPECT_TRUE(stem.ends_with("-" + std::string(protocol::word(kind))));
  }
  EXPECT_EQ(monitor::crashes_dir("/data"), fs::path("/data/crashes"));
}

// The thread is found only when the kind is a freeze and a freeze note names its id. Here id 20 is
// the second thread in the analysis, so taking the first would fail. Changing the kind to a crash
// hides it again although note and analysis are still there.
TEST(ReportMade, TheFrozenWindowThreadOfAFreezeReport) {
  Made made;
  made.kind = Kind::Freeze;
  made.analysis = freeze_analysis();
  EXPECT_EQ(made.frozen_window_thread(), nullptr);  // no freeze note
  made.notes.freeze = protocol::Freeze{20, false};
  // Asserted, not just expected, because the next line dereferences the pointer.
  ASSERT_NE(made.frozen_window_thread(), nullptr);
  EXPECT_EQ(made.frozen_window_thread()->id, 20u);
  made.kind = Kind::Crash;
  EXPECT_EQ(made.frozen_window_thread(), nullptr);
}

}  // namespace
}  // namespace jvr_crash::report::text_test

namespace {

// A base address with or without a closing slash must give exactly one slash before "help.html",
// and a folder in the base, such as "/sdm", is kept.
TEST(NewIssueAddress, IsTheSitesHelpPageAtItsSupportPart) {
  EXPECT_EQ(jvr_crash::github::new_issue_url("https://skerrydownloadmanager.example"),
            "https://skerrydownloadmanager.example/help.html#support");
  EXPECT_EQ(jvr_crash::github::new_issue_url("https://mirror.example/sdm/"),
            "https://mirror.example/sdm/help.html#support");
  EXPECT_EQ(jvr_crash::github::find("crash:0123456789abcdef"), std::nullopt);
}

}  // namespace

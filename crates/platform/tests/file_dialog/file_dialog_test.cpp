/*
 * Runs FileDialog against a small shell script named zenity and checks both the command line it
 * builds and what it makes of the script's output and exit status. The fixture's temporary folder
 * carries data both ways: the script leaves args and pid there, while a test leaves answer, status
 * or hang before it opens a dialog. The last test does without the script and puts an empty folder
 * in PATH instead.
 */
#include "jvr_platform/file_dialog.hpp"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>

#include <chrono>
#include <thread>

#include "jvr_test/temp_dir.hpp"

namespace jvr_platform {
namespace {

using namespace std::chrono_literals;
using Mode = FileDialog::Mode;

// A stand-in zenity on PATH: it writes its arguments a line each and its pid, then answers
// what the test put in files, or waits until it is ended.
class Dialogs : public ::testing::Test {
 protected:
  Dialogs() {
    // The pid is written under another name and then moved, so a test that sees the pid file can
    // read a whole number from it. Without a status file the script exits with 0.
    jvr_test::write_file(dir / "zenity", R"sh(#!/bin/sh
d=$(dirname "$0")
: > "$d/args"
for a in "$@"; do printf '%s\n' "$a" >> "$d/args"; done
echo $$ > "$d/pid.tmp" && mv "$d/pid.tmp" "$d/pid"
if [ -f "$d/hang" ]; then while :; do sleep 1; done; fi
[ -f "$d/answer" ] && cat "$d/answer"
exit "$(cat "$d/status" 2>/dev/null || echo 0)"
)sh");
    ::chmod((dir / "zenity").c_str(), 0755);
  }
  std::string args() const { return jvr_test::read_file(dir / "args"); }

  jvr_test::TempDir dir;
  // Must stay below dir, whose path it reads while the members are initialised in order. The
  // script's folder comes first so that it hides an installed zenity; the system folders supply
  // dirname, cat, mv and sleep.
  jvr_test::ScopedEnv path{"PATH", (dir.path().string() + ":/usr/bin:/bin").c_str()};
};

// One line per argument shows where each begins and ends: "/tmp/x; rm -rf ~" and "a b.mp4" arrive
// joined as one argument, with no shell splitting them. A folder without a file name gets a
// closing slash.
TEST_F(Dialogs, ArgumentsOfEachMode) {
  struct Case {
    const char* name;
    Mode mode;
    FileDialog dialog;
    const char* args;
  } cases[] = {
      {"a folder with a title and start folder", Mode::open_folder,
       FileDialog().set_title("Category folder").set_folder("/home/u/Videos"),
       "--file-selection\n--directory\n--title\nCategory folder\n--filename\n/home/u/Videos/\n"},
      {"a file with filters in order", Mode::open_file,
       FileDialog()
           .add_filter("EF2", {"ef2"})
           .add_filter("Lists", {"txt", "csv"})
           .add_filter("All files", {"*"}),
       "--file-selection\n--file-filter\nEF2 | *.ef2\n--file-filter\nLists | *.txt *.csv\n"
       "--file-filter\nAll files | *\n"},
      {"save with a folder and a name", Mode::save_file,
       FileDialog().set_title("Save As").set_folder("/tmp/x; rm -rf ~").set_file_name("a b.mp4"),
       "--file-selection\n--save\n--confirm-overwrite\n--title\nSave As\n--filename\n"
       "/tmp/x; rm -rf ~/a b.mp4\n"},
      {"save with a name only", Mode::save_file, FileDialog().set_file_name("downloads.ef2"),
       "--file-selection\n--save\n--confirm-overwrite\n--filename\ndownloads.ef2\n"},
  };
  for (Case& c : cases) {
    SCOPED_TRACE(c.name);
    c.dialog.run(c.mode);
    EXPECT_EQ(args(), c.args);
  }
}

// Only one line end is taken off, so "/tmp/odd\n\n" yields "/tmp/odd\n". A non-zero status gives
// no answer even when a path was printed.
TEST_F(Dialogs, TheAnswerIsTheOutputWithoutItsLastLineEnd) {
  struct Case {
    const char* name;
    const char* output;
    const char* status;
    std::optional<std::filesystem::path> want;
  } cases[] = {
      {"chosen", "/tmp/a b/c\n", "0", "/tmp/a b/c"},
      {"a name ending in a line end", "/tmp/odd\n\n", "0", "/tmp/odd\n"},
      {"cancelled", "", "1", std::nullopt},
      {"failed", "/tmp/x\n", "5", std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    jvr_test::write_file(dir / "answer", c.output);
    jvr_test::write_file(dir / "status", c.status);
    EXPECT_EQ(FileDialog().open_file(), c.want);
  }
}

TEST_F(Dialogs, AStopEndsTheRunningDialog) {
  jvr_test::write_file(dir / "hang", "");
  DialogStop stop;
  // Starts with a value, so that an empty result can only come from the runner's assignment.
  std::optional<std::filesystem::path> answer = "/unchanged";
  std::thread runner([&] { answer = FileDialog().open_folder(&stop); });
  // Stopping before the script runs would test only the refusal to start, which is checked
  // separately below.
  while (!std::filesystem::exists(dir / "pid"))
    std::this_thread::sleep_for(10ms);
  const pid_t pid = std::stoi(jvr_test::read_file(dir / "pid"));
  stop.stop();
  runner.join();
  EXPECT_EQ(answer, std::nullopt);
  // Signal 0 only probes for the process. An ended but unreaped child would still be found, so
  // this also needs the dialog to have been reaped.
  EXPECT_NE(::kill(pid, 0), 0) << "the dialog still runs";
  // A stopped slot shows no later dialog.
  std::filesystem::remove(dir / "pid");
  EXPECT_EQ(FileDialog().open_folder(&stop), std::nullopt);
  EXPECT_FALSE(std::filesystem::exists(dir / "pid"));
}

TEST(FileDialogs, WithoutZenityOneWarningAndNoAnswer) {
  jvr_test::TempDir empty;
  jvr_test::ScopedEnv path{"PATH", empty.path().c_str()};
  std::vector<std::string> lines;
  set_file_dialog_log([&](LogLevel, std::string_view text) { lines.emplace_back(text); });
  EXPECT_EQ(FileDialog().open_file(), std::nullopt);
  EXPECT_EQ(FileDialog().save_file(), std::nullopt);
  // The log function refers to the local lines, so it is taken out before they go.
  set_file_dialog_log({});
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_NE(lines[0].find("zenity"), std::string::npos);
}

}  // namespace
}  // namespace jvr_platform

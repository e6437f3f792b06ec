// The program's mode choice, run as the real program.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <system_error>

#include "jvr_ipc/command.hpp"
#include "jvr_test/channel_app.hpp"
#include "jvr_test/child.hpp"
#include "jvr_test/temp_dir.hpp"

namespace {

using namespace std::chrono_literals;

TEST(ModeChoice, SignInRemovalOnlyAsTheFirstArgumentAndSwitchesAreCaseSensitive) {
  jvr_test::TempDir home;
  jvr_test::Child::Options options;
  // Home, configuration, data and the keychain service name all belong to the test, so removing
  // sign-ins does not touch the user's own.
  options.env = {{"HOME", home.path().string()},
                 {"XDG_CONFIG_HOME", (home / "config").string()},
                 {"JVR_KEYCHAIN_SERVICE", "JVR-test-mode-choice"},
                 {"JVR_DATA_DIR", (home / "data").string()},
                 // The windowed role then fails at once instead of opening a window.
                 {"SDL_VIDEODRIVER", "jvr-test-none"}};
  struct Case {
    std::vector<std::string> args;
    int status;
    std::string output_start;
  };
  // The same switch works in first place and is refused after an address; the upper-case spelling
  // is refused as well. The accepted case reports 0 removed, as nothing was stored under the
  // test's service name.
  const Case cases[] = {
      {{"--forget-sign-ins"}, 0, "0 sign-in(s) removed from the keychain\n"},
      {{"https://example.com/a", "--forget-sign-ins"}, 2, "skerrydownloadmanager: "},
      {{"--HEADLESS"}, 2, "skerrydownloadmanager: --HEADLESS is not an argument it takes"},
      {{"--cli=+", "status"}, 2, "skerrydownloadmanager: --cli=+ is not an argument it takes"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args.front());
    // The program's path becomes $0 and its arguments "$@", so they arrive unsplit. Error output
    // is joined to standard output to be read in one go, and `exec` makes the exit status the
    // program's own.
    std::vector<std::string> shell{"-c", "exec \"$0\" \"$@\" 2>&1", JVR_APP_PROGRAM};
    shell.insert(shell.end(), c.args.begin(), c.args.end());
    jvr_test::Child program("/bin/sh", shell, options);
    EXPECT_EQ(program.wait(120s), c.status);
    const std::string out = program.read_all();
    EXPECT_TRUE(out.starts_with(c.output_start)) << out;
    // Refusals are compared by their start only, while the successful run must print nothing
    // beyond its one line.
    if (c.status == 0) {
      EXPECT_EQ(out, c.output_start);
    }
  }
}

// Told an argument it does not take, the program says in one line what it takes and ends with
// 2 before anything starts: no lock of its own, no hand-over to the copy that runs. What it
// takes still goes to that copy.
TEST(ModeChoice, AnArgumentItDoesNotTakeIsToldAndStartsNothing) {
  jvr_test::TempDir home;
  const std::filesystem::path data = home / "data";
  // Plays the copy that already runs on this data folder: it answers "ok" and records each
  // command, so a hand-over can be seen and its absence proved.
  jvr_test::ChannelApp running(data, [](const jvr_ipc::Command&) { return "ok"; });
  jvr_test::Child::Options options;
  options.env = {{"HOME", home.path().string()},
                 {"XDG_CONFIG_HOME", (home / "config").string()},
                 {"XDG_DATA_HOME", (home / "share").string()},
                 {"JVR_KEYCHAIN_SERVICE", "JVR-test-mode-choice"},
                 {"JVR_DATA_DIR", data.string()},
                 {"SDL_VIDEODRIVER", "jvr-test-none"}};
  const auto run = [&](const std::vector<std::string>& args) {
    std::vector<std::string> shell{"-c", "exec \"$0\" \"$@\" 2>&1", JVR_APP_PROGRAM};
    shell.insert(shell.end(), args.begin(), args.end());
    jvr_test::Child program("/bin/sh", shell, options);
    const auto status = program.wait(120s);
    return std::make_pair(status, program.read_all());
  };
  const std::string takes =
      " is not an argument it takes; it takes /d <address> (to download it), /f <name>, "
      "/p <folder>, /a, /s, /n, /show <window>, /startup, /exit, a magnet link or a .torrent "
      "file, and --cli for the command line\n";
  struct Refused {
    std::vector<std::string> args;
    std::string named;
  };
  // One argument that is not taken refuses the whole line, even after valid ones: "word" stops the
  // /a and /d before it. In the last case the escape byte comes back as the four visible
  // characters \x1b, so the message cannot steer the terminal.
  const Refused refused[] = {
      {{"http://127.0.0.1:9/files/a.zip"}, "http://127.0.0.1:9/files/a.zip"},
      {{"--help"}, "--help"},
      {{"--zz"}, "--zz"},
      {{"/a", "/d", "http://127.0.0.1:9/b.zip", "word"}, "word"},
      {{"/show", "options", "-x\x1b[2J"}, "-x\\x1b[2J"},
  };
  for (const Refused& c : refused) {
    SCOPED_TRACE(c.named);
    const auto [status, out] = run(c.args);
    EXPECT_EQ(status, 2);
    EXPECT_EQ(out, "skerrydownloadmanager: " + c.named + takes);
  }
  EXPECT_TRUE(running.received().empty());
  EXPECT_FALSE(std::filesystem::exists(data / "instance.lock"));
  EXPECT_FALSE(std::filesystem::exists(data / "logs"));

  // Forty hexadecimal digits, the length of a BitTorrent version 1 info hash.
  const std::string magnet = "magnet:?xt=urn:btih:" + std::string(40, 'a');
  struct Taken {
    std::vector<std::string> args;
    std::function<void(jvr_ipc::Command&)> set;
  };
  // Each `set` fills in only what its arguments should change on a default Command. So "-h" hands
  // over an untouched command, and "/renderer gl" leaves no mark while "Options" arrives in lower
  // case.
  const Taken taken[] = {
      {{"/a", "/d", "http://127.0.0.1:9/files/a.zip"},
       [](jvr_ipc::Command& c) {
         c.later = true;
         c.url = "http://127.0.0.1:9/files/a.zip";
       }},
      {{magnet}, [&](jvr_ipc::Command& c) { c.url = magnet; }},
      {{"-h"}, [](jvr_ipc::Command&) {}},
      {{"/renderer", "gl", "/show", "Options"}, [](jvr_ipc::Command& c) { c.show = "options"; }},
  };
  const std::size_t before = running.received().size();
  for (std::size_t i = 0; i < std::size(taken); ++i) {
    SCOPED_TRACE(taken[i].args.front());
    const auto [status, out] = run(taken[i].args);
    EXPECT_EQ(status, 0);
    EXPECT_EQ(out, "");
    // Counts are relative to `before`: the run with index i must bring the total to before + i +
    // 1, and its command is then at before + i.
    ASSERT_TRUE(running.wait_for(before + i + 1));
    jvr_ipc::Command want;
    taken[i].set(want);
    EXPECT_TRUE(running.received().at(before + i) == want);
  }
  const auto [status, out] = run({"--cli", "--version"});
  EXPECT_EQ(status, 0);
  EXPECT_FALSE(out.empty());
  // The command line answered by itself: the running copy has received nothing beyond the commands
  // of the loop.
  EXPECT_EQ(running.received().size(), before + std::size(taken));
}

// The program's front runs the command line by itself, without the window's libraries, and
// hands every other role to the window program beside its own file.
TEST(ProgramFront, RunsTheCommandLineAloneAndNeedsTheWindowProgramForEveryOtherRole) {
  jvr_test::TempDir dir;
  const auto alone = dir / "skerrydownloadmanager";
  std::error_code linked;
  // A hard link cannot cross file systems, so a copy is the fallback. Either way the front now
  // sits in a folder without the window program.
  std::filesystem::create_hard_link(JVR_APP_PROGRAM, alone, linked);
  if (linked) std::filesystem::copy_file(JVR_APP_PROGRAM, alone);
  jvr_test::Child::Options options;
  options.env = {{"HOME", dir.path().string()}, {"JVR_DATA_DIR", (dir / "data").string()}};

  {
    // The loader names each library it maps; the shell's own start stays untraced.
    jvr_test::Child program(
        "/bin/sh", {"-c", "LD_DEBUG=libs exec \"$0\" --cli --version 2>&1", alone.string()},
        options);
    // The loader's trace can be long, so it is read before the wait: a program blocked on a full
    // pipe would not end.
    const std::string out = program.read_all(120s);
    EXPECT_EQ(program.wait(120s), 0) << out;
    // Finding libcurl shows that the trace was really written. Without this check, an empty output
    // would pass all the absence checks below.
    EXPECT_NE(out.find("libcurl"), std::string::npos) << out;
    for (const char* window_library : {"libSDL2", "libX11", "libcairo", "librsvg", "libfreetype"})
      EXPECT_EQ(out.find(window_library), std::string::npos) << window_library;
  }

  jvr_test::Child program("/bin/sh", {"-c", "exec \"$0\" --headless 2>&1", alone.string()},
                          options);
  // Headless mode needs the window program too. Failing to start it gives status 1, distinct from
  // the 2 of a refused argument, and the message names the path that was tried.
  EXPECT_EQ(program.wait(120s), 1);
  EXPECT_EQ(program.read_all(), "Error: " + (dir / "skerrydownloadmanager-window").string() +
                                    " could not be started: No such file or directory\n");
}

}  // namespace

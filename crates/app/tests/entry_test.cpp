// The program's mode choice, run as the real program.
#include <gtest/gtest.h>

#include <filesystem>
#include <system_error>

#include "jvr_test/child.hpp"
#include "jvr_test/temp_dir.hpp"

namespace {

using namespace std::chrono_literals;

TEST(ModeChoice, SignInRemovalOnlyAsTheFirstArgumentAndSwitchesAreCaseSensitive) {
  jvr_test::TempDir home;
  jvr_test::Child::Options options;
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
  const Case cases[] = {
      {{"--forget-sign-ins"}, 0, "0 sign-in(s) removed from the keychain\n"},
      {{"https://example.com/a", "--forget-sign-ins"}, 1, "Error: "},
      {{"--HEADLESS"}, 1, "Error: "},
      {{"--cli=+", "status"}, 1, "Error: "},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args.front());
    std::vector<std::string> shell{"-c", "exec \"$0\" \"$@\" 2>&1", JVR_APP_PROGRAM};
    shell.insert(shell.end(), c.args.begin(), c.args.end());
    jvr_test::Child program("/bin/sh", shell, options);
    EXPECT_EQ(program.wait(120s), c.status);
    const std::string out = program.read_all();
    EXPECT_TRUE(out.starts_with(c.output_start)) << out;
    if (c.status == 0) {
      EXPECT_EQ(out, c.output_start);
    }
  }
}

// The program's front runs the command line by itself, without the window's libraries, and
// hands every other role to the window program beside its own file.
TEST(ProgramFront, RunsTheCommandLineAloneAndNeedsTheWindowProgramForEveryOtherRole) {
  jvr_test::TempDir dir;
  const auto alone = dir / "skerrydownloadmanager";
  std::error_code linked;
  std::filesystem::create_hard_link(JVR_APP_PROGRAM, alone, linked);
  if (linked) std::filesystem::copy_file(JVR_APP_PROGRAM, alone);
  jvr_test::Child::Options options;
  options.env = {{"HOME", dir.path().string()}, {"JVR_DATA_DIR", (dir / "data").string()}};

  {
    // The loader names each library it maps; the shell's own start stays untraced.
    jvr_test::Child program(
        "/bin/sh", {"-c", "LD_DEBUG=libs exec \"$0\" --cli --version 2>&1", alone.string()},
        options);
    const std::string out = program.read_all(120s);
    EXPECT_EQ(program.wait(120s), 0) << out;
    EXPECT_NE(out.find("libcurl"), std::string::npos) << out;
    for (const char* window_library : {"libSDL2", "libX11", "libcairo", "librsvg", "libfreetype"})
      EXPECT_EQ(out.find(window_library), std::string::npos) << window_library;
  }

  jvr_test::Child program("/bin/sh", {"-c", "exec \"$0\" --headless 2>&1", alone.string()},
                          options);
  EXPECT_EQ(program.wait(120s), 1);
  EXPECT_EQ(program.read_all(), "Error: " + (dir / "skerrydownloadmanager-window").string() +
                                    " could not be started: No such file or directory\n");
}

}  // namespace

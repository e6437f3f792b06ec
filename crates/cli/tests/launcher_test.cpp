/*
 * Runs copies of the launcher in temporary folders, with or without a shell script standing in for
 * the app beside them, and compares exit status, standard output and standard error exactly.
 * Launcher tests first copy the launcher, then place the script or leave it out, so what is found
 * depends on that folder alone. The error and switch helpers are also called directly.
 */
#include "skerrydownloadmanager_cli/launcher.hpp"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <string>
#include <vector>

#include "jvr_test/temp_dir.hpp"
#include "run_program.hpp"

namespace skerrydownloadmanager_cli {
namespace {

namespace fs = std::filesystem;
using jvr_cli::testing::Ran;
using jvr_cli::testing::Started;

// Holds no quote, backslash or control character, so the JSON expectation can paste it between
// quotes unescaped.
const std::string kNotBesideError =
    "the app's program (skerrydownloadmanager) isn't next to skerrydownloadmanager-cli";

// A copy of the launcher in a folder of its own.
fs::path launcher_in(const fs::path& folder) {
  // Does nothing when the folder exists, so a fresh temporary folder and a new subfolder both
  // work. The copy throws if the file is already there: call this once per folder.
  fs::create_directories(folder);
  const fs::path copy = folder / "skerrydownloadmanager-cli";
  fs::copy_file(jvr_cli::testing::launcher_program(), copy);
  return copy;
}

// A stand-in for the GUI program: prints its arguments one per line in brackets and ends with
// the status in FAKE_STATUS.
void fake_program_in(const fs::path& folder, std::string body = "") {
  const fs::path program = folder / "skerrydownloadmanager";
  // The shell's printf repeats its format for each argument, and the quoted "$@" keeps spaces and
  // empty arguments whole: "a b" and "" print [a b] and []. An unset or empty FAKE_STATUS gives 0.
  if (body.empty()) body = "printf '[%s]\\n' \"$@\"\nexit \"${FAKE_STATUS:-0}\"\n";
  jvr_test::write_file(program, "#!/bin/sh\n" + body);
  fs::permissions(program, fs::perms::owner_all);
}

TEST(ErrorJson, EscapesQuotesBackslashesAndControlCharacters) {
  struct Case {
    std::string message;
    std::string json;
  };
  const Case cases[] = {
      {"plain", R"({"error":"plain"})"},
      {"say \"hi\" \\ there", R"({"error":"say \"hi\" \\ there"})"},
      {"a\nb\tc\x01", R"({"error":"a\u000ab\u0009c\u0001"})"},
      {"caf\xc3\xa9 \x7f", "{\"error\":\"caf\xc3\xa9 \x7f\"}"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.json);
    EXPECT_EQ(error_json(c.message), c.json);
  }
}

TEST(JsonSwitch, ExactlyDashDashJsonAnywhere) {
  EXPECT_TRUE(json_switch(std::vector<std::string>{"get", "-o", "--json"}));
  EXPECT_FALSE(json_switch(std::vector<std::string>{"get", "--JSON", "--json=1"}));
}

TEST(Launcher, WithoutTheAppBesideItFailsInTheFormTheSwitchChooses) {
  jvr_test::TempDir dir;
  const fs::path launcher = launcher_in(dir / "bin");
  // A folder of the program's name is no program.
  fs::create_directories(dir / "bin" / "skerrydownloadmanager");

  Ran json = jvr_cli::testing::run(launcher, {"status", "--json"});
  EXPECT_EQ(json.status, 1);
  EXPECT_EQ(json.out, "{\"error\":\"" + kNotBesideError + "\"}\n");
  EXPECT_EQ(json.err, "");

  // "--JSON" is not the switch, so it gets the text form on standard error, like no switch at all.
  for (const auto& args :
       {std::vector<std::string>{"status"}, std::vector<std::string>{"status", "--JSON"}}) {
    Ran text = jvr_cli::testing::run(launcher, args);
    EXPECT_EQ(text.status, 1);
    EXPECT_EQ(text.out, "");
    EXPECT_EQ(text.err, "Error: " + kNotBesideError + "\n");
  }
}

TEST(Launcher, HandsTheArgumentsOnUnchangedAndEndsWithTheAppsStatus) {
  jvr_test::TempDir dir;
  const fs::path launcher = launcher_in(dir.path());
  fake_program_in(dir.path());
  // Each of these would change if the arguments were joined or passed through a shell again. The
  // switch --json must reach the app too, not be used up on the way.
  const std::vector<std::string> args{"get",          "a b", "tab\there", "say \"x\"",
                                      "trailing\\\\", "",    "--json"};
  for (int status : {0, 7, 255}) {
    SCOPED_TRACE(status);
    Started started(launcher, args, false, {.env = {{"FAKE_STATUS", std::to_string(status)}}});
    const int pid = started.child().pid();
    Ran ran = started.finish();
    EXPECT_EQ(ran.status, status);
    std::string expected = "[--cli=" + std::to_string(pid) + "]\n";
    for (const auto& arg : args)
      expected += "[" + arg + "]\n";
    EXPECT_EQ(ran.out, expected);
  }
  Ran none = jvr_cli::testing::run(launcher, {});
  EXPECT_EQ(none.status, 0);
  EXPECT_TRUE(none.out.starts_with("[--cli=")) << none.out;
  // The first line break is also the last character, so exactly one argument arrived.
  EXPECT_EQ(none.out.find('\n'), none.out.size() - 1);
}

TEST(Launcher, ThroughALinkFindsTheAppBesideTheLinksTarget) {
  jvr_test::TempDir dir;
  const fs::path launcher = launcher_in(dir / "real");
  fake_program_in(dir / "real");
  fs::create_directories(dir / "elsewhere");
  // The link has another name and no app beside it, so a search next to the path as called would
  // fail.
  fs::create_symlink(launcher, dir / "elsewhere" / "sdm");
  Ran ran =
      jvr_cli::testing::run(dir / "elsewhere" / "sdm", {"x"}, {.env = {{"FAKE_STATUS", "3"}}});
  EXPECT_EQ(ran.status, 3);
  EXPECT_NE(ran.out.find("[x]"), std::string::npos);
}

TEST(Launcher, CtrlCLeavesItWaitingForTheApp) {
  jvr_test::TempDir dir;
  const fs::path launcher = launcher_in(dir.path());
  // The app decides: this one ends with 5 on the interrupt.
  fake_program_in(
      dir.path(),
      "trap 'echo interrupted; exit 5' INT\necho ready\nwhile :; do sleep 0.05; done\n");
  Started started(launcher, {}, true);
  // The script sets its trap before printing "ready", so waiting for that line keeps the interrupt
  // from arriving too early. Reading it here also takes it out of the output compared below.
  ASSERT_EQ(started.child().read_line(), "ready");
  started.interrupt_group();
  Ran ran = started.finish();
  EXPECT_EQ(ran.out, "interrupted\n");
  EXPECT_EQ(ran.status, 5);
}

}  // namespace
}  // namespace skerrydownloadmanager_cli

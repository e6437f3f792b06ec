// The helper supervisor on scripted helpers: the sentences of their failures, their warnings,
// what they are given, and that nothing they start outlives them.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "jvr_test/child.hpp"
#include "jvr_test/temp_dir.hpp"
#include "jvr_tools/proc.hpp"
#include "jvr_tools/workdir.hpp"
#include "run/output.hpp"
#include "support/shell.hpp"

namespace jvr_tools::proc {
namespace {

namespace fs = std::filesystem;

// The file name is fixed, so a second script in the same folder replaces the first. The owner
// needs the execute permission, or the helper could not be started.
fs::path script(const jvr_test::TempDir& dir, const std::string& body) {
  const auto path = dir / "helper";
  jvr_test::write_file(path, "#!/bin/sh\n" + body + "\n");
  fs::permissions(path, fs::perms::owner_all);
  return path;
}

// Runs a helper to its end under the label "x", which opens the failure sentences compared below.
Result<Output> run(const fs::path& program, std::vector<std::string> args = {},
                   std::chrono::milliseconds limit = std::chrono::seconds(60)) {
  return output_warned(Command{program, std::move(args), {}, {}}, "x", limit);
}

// Waits for the event, not for a time: true once no process of the group is left running (a
// zombie is its new parent's to reap).
bool group_gone(const std::string& group) {
  // 400 tries of 25 ms bound the wait at about ten seconds. pgrep reports failure when nothing
  // matches, and its state list leaves zombies out.
  for (int tries = 0; tries < 400; ++tries) {
    if (!testing::shell("pgrep -r RSDT -g " + group).ok) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(25));
  }
  return false;
}

// An "ERROR:" line wins over plain lines written after it, and the last such line wins over
// earlier ones. Without one the last line is used, and a silent helper gets a fixed sentence.
TEST(Supervisor, FailureNamesTheLastErrorLine) {
  struct Case {
    const char* body;
    const char* text;
  };
  // "seq 2 21" writes 20 lines and pushes the error out of the tail, while "seq 2 20" writes 19
  // and leaves it room. A byte that is not UTF-8 becomes U+FFFD, the bytes EF BF BD. Warnings
  // about reading browser cookies follow in brackets, unless the error already contains their
  // words.
  const Case cases[] = {
      {"printf 'ERROR: a\\nERROR: b\\nplain\\n' >&2; exit 1", "x failed: b"},
      {"exit 1", "x failed: it stopped without saying why"},
      {"echo 'ERROR:ERROR:  twice  ' >&2; exit 3", "x failed: twice"},
      // The tail keeps the newest 20 lines, so the first "ERROR:" line has left it.
      {"echo 'ERROR: first' >&2; seq 2 21 >&2; exit 1", "x failed: 21"},
      {"echo 'ERROR: first' >&2; seq 2 20 >&2; exit 1", "x failed: first"},
      // Bad UTF-8 and a flood do not stop the reader before the last line.
      {"printf 'caf\\351\\n' >&2; seq 100000 >&2; echo 'ERROR: z' >&2; exit 2", "x failed: z"},
      {"printf 'ERROR: caf\\351\\r\\n' >&2; exit 1", "x failed: caf\xEF\xBF\xBD"},
      {"echo 'WARNING: could not read the Local State file' >&2; echo 'ERROR: no formats' >&2;"
       " exit 1",
       "x failed: no formats (could not read the Local State file)"},
      {"echo 'WARNING: failed to decrypt' >&2; echo 'ERROR: failed to decrypt it' >&2; exit 1",
       "x failed: failed to decrypt it"},
      {"echo 'ERROR: Could not copy Chrome cookie database' >&2; echo 'ERROR: no video' >&2;"
       " exit 1",
       "x failed: no video (Could not copy Chrome cookie database)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.body);
    jvr_test::TempDir dir;
    const auto ran = run(script(dir, c.body));
    ASSERT_FALSE(ran.has_value());
    EXPECT_EQ(ran.error().message(), c.text);
  }
}

// A helper ended by its bounds or by a signal is told so, never by the last line it wrote;
// each bound is one the supervisor itself gives, small here so that it is reached at once.
TEST(Supervisor, AHelperEndedByABoundOrASignalIsToldSo) {
  struct Case {
    const char* name;
    std::string body;
    jvr_platform::TreeBounds bounds;
    std::uint64_t longest;
    std::string text;
  };
  // Each body goes past one bound: 2 GB asked for under 256 MB, a busy loop under one second of
  // processor time, and 3,000,000 bytes against 1,048,576. The warnings written first must not
  // find their way into the sentence.
  const std::vector<Case> cases = {
      {"memory",
       "echo 'WARNING: a warning' >&2; exec /usr/bin/python3 -c 'b = bytearray(1 << 31)'",
       {256ull << 20, {}},
       1 << 20,
       "x was stopped: it used more than 256 MB"},
      // As yt-dlp: the refusal caught and told as an empty error line.
      {"memory, caught",
       "exec /usr/bin/python3 -c 'import sys\na = []\ntry:\n  while True: a.append(bytearray(1 << "
       "20))\nexcept MemoryError:\n  del a; print(\"ERROR: \", file=sys.stderr); sys.exit(1)'",
       {256ull << 20, {}},
       1 << 20,
       "x was stopped: it used more than 256 MB"},
      {"processor time",
       "echo 'WARNING: a warning' >&2; while :; do :; done",
       {{}, 1},
       1 << 20,
       "x was stopped: it used more than 1 s of processor time"},
      {"output",
       "echo 'WARNING: a warning' >&2; head -c 3000000 /dev/zero; sleep 30",
       {},
       1 << 20,
       "x was stopped: its answer is larger than 1 MB"},
      {"a signal",
       "echo 'WARNING: a warning' >&2; kill -SEGV $$",
       {},
       1 << 20,
       "x was stopped by signal 11 (SIGSEGV)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    jvr_test::TempDir dir;
    Command command{script(dir, c.body), {}, {}, {}, c.bounds};
    // The time limit is far longer than any of these bounds needs, so it cannot be the one that
    // ends the helper.
    const auto ran = output_warned(std::move(command), "x", std::chrono::seconds(100), c.longest);
    ASSERT_FALSE(ran.has_value());
    EXPECT_EQ(ran.error().message(), c.text);
    // A death by signal counts as bounded too, although no limit of the supervisor was reached.
    EXPECT_TRUE(bounded(ran.error()));
  }
}

// Every helper gets the memory bound, and a run to completion the look-up's processor time,
// unless its command names its own.
TEST(Supervisor, EveryHelperRunsUnderTheBounds) {
  jvr_test::TempDir dir;
  const auto helper = script(dir, "echo \"$(ulimit -v) $(ulimit -t)\"");
  // The shell reports its memory limit in units of 1024 bytes, hence the factor on the megabytes;
  // the processor time is in seconds.
  const std::string run_to_end =
      std::to_string(kHelperMemoryMb * 1024) + " " + std::to_string(kLookUpCpuSeconds) + "\n";
  const auto ran = run(helper);
  ASSERT_TRUE(ran.has_value()) << ran.error().message();
  EXPECT_EQ(ran->out, run_to_end);
  EXPECT_EQ(run_for_output(helper, {}, std::chrono::seconds(60)), run_to_end)
      << "a probe of a program's version goes the same road";
  // A spawned helper keeps the memory bound but has no limit on processor time.
  auto spawned = spawn(Command{helper, {}, {}, {}}, "x");
  ASSERT_TRUE(spawned.has_value());
  const auto out = spawned->child().take_stdout();
  std::string text(64, '\0');
  // A single read is enough, because the helper writes this short line in one go and a pipe hands
  // over small writes whole.
  const auto got = ::read(out.get(), text.data(), text.size());
  ASSERT_GT(got, 0);
  text.resize(std::size_t(got));
  EXPECT_EQ(text, std::to_string(kHelperMemoryMb * 1024) + " unlimited\n")
      << "a download runs as long as it takes";
}

TEST(Supervisor, KeepsFiftyWarningsAndTheOutput) {
  jvr_test::TempDir dir;
  // Of 55 warnings the first 50 are kept, with the spaces around them removed, and the lower-case
  // "warning:" is not taken for one. The numbers come to nearly 290 KB, more than a pipe usually
  // holds, so the output must be read while the helper runs.
  const auto ran = run(script(dir,
                              "for i in $(seq 55); do echo \"WARNING:   w $i  \" >&2; done\n"
                              "echo 'warning: not one' >&2; printf 'out\\n'; seq 50000"));
  ASSERT_TRUE(ran.has_value()) << ran.error().message();
  ASSERT_EQ(ran->warnings.size(), 50u);
  EXPECT_EQ(ran->warnings.front(), "w 1");
  EXPECT_EQ(ran->warnings.back(), "w 50");
  EXPECT_TRUE(ran->out.starts_with("out\n1\n2\n"));
  EXPECT_TRUE(ran->out.ends_with("\n50000\n"));
}

TEST(Supervisor, RefusesLineBreaksInArgumentsBeforeStarting) {
  jvr_test::TempDir dir;
  const auto helper = script(dir, "touch \"$(dirname \"$0\")/ran\"");
  // The length is given for the last string because a NUL would otherwise end the literal after
  // "a".
  for (const std::string& bad : std::vector<std::string>{"a\nb", "a\rb", std::string("a\0b", 3)}) {
    const auto ran = run(helper, {"ok", bad});
    ASSERT_FALSE(ran.has_value());
    EXPECT_EQ(ran.error(), ProcError(ProcError::BadArgument{}));
    EXPECT_EQ(ran.error().message(), "an argument contains a line break or NUL");
  }
  // The helper leaves a file behind whenever it runs, so its absence shows that the arguments were
  // refused before the start. The run with a tab, which is allowed, then proves that the helper
  // does leave the file.
  EXPECT_FALSE(fs::exists(dir / "ran"));
  EXPECT_EQ(safe("a\tb"), "a\tb");
  ASSERT_TRUE(run(helper, {"a\tb"}).has_value());
  EXPECT_TRUE(fs::exists(dir / "ran"));
}

TEST(Supervisor, AMissingProgramCannotStart) {
  jvr_test::TempDir dir;
  const auto ran = run(dir / "none");
  ASSERT_FALSE(ran.has_value());
  EXPECT_EQ(ran.error().message(), "could not start x: No such file or directory");
}

TEST(Supervisor, GivesTheHelperNothingButItsPipesAndTheWorkFolder) {
  jvr_test::TempDir dir;
  // F_DUPFD makes a copy numbered 50 or higher without the close-on-exec flag, so a child would
  // inherit it unless the supervisor prevents that. The high number keeps clear of descriptors the
  // shell opens for itself.
  const int extra = ::fcntl(::open("/dev/null", O_RDONLY | O_CLOEXEC), F_DUPFD, 50);
  ASSERT_GE(extra, 50);
  const auto helper = script(dir,
                             "readlink /proc/self/fd/0\n"
                             "[ -e /dev/fd/" +
                                 std::to_string(extra) +
                                 " ] && echo leaked\n"
                                 "pwd; echo \"$TMPDIR|$TEMP|$TMP\"; printf '%s|' \"$@\"");
  // The command sets TEMP itself, and its value must win over the work folder that TMPDIR and TMP
  // get.
  Command command{helper, {"one", "two words"}, {{"TEMP", "/own"}}, {}};
  const auto ran = output(std::move(command), "x", std::chrono::seconds(60));
  ::close(extra);
  ASSERT_TRUE(ran.has_value()) << ran.error().message();
  const auto work = workdir::folders().work;
  ASSERT_TRUE(work.has_value());
  // An inherited descriptor would add a "leaked" line. The bar after each argument shows that "two
  // words" arrived as one.
  EXPECT_EQ(*ran, "/dev/null\n" + work->string() + "\n" + work->string() + "|/own|" +
                      work->string() + "\none|two words|");
}

TEST(Supervisor, EndsTheWholeTreeAtTheLimitAndAfterTheRun) {
  jvr_test::TempDir dir;
  // The shell writes its own process id, which is also the number of its group, and both sleeps
  // belong to that group. Ending the shell alone would leave them running.
  const auto slow = run(script(dir, "echo $$ > \"$0.group\"; sleep 300 & sleep 300"), {},
                        std::chrono::seconds(1));
  ASSERT_FALSE(slow.has_value());
  EXPECT_EQ(slow.error().message(), "x took too long and was stopped");
  const auto slow_group = jvr_test::read_file(dir / "helper.group");
  ASSERT_FALSE(slow_group.empty());
  // The file ends in the newline that echo wrote, which is cut off before the number is handed to
  // pgrep.
  EXPECT_TRUE(group_gone(slow_group.substr(0, slow_group.size() - 1)));

  // A child left behind still holds the pipes; the run ends anyway, and so does the child.
  const auto quick = run(script(dir, "echo $$ > \"$0.group\"; sleep 300 & echo done"));
  ASSERT_TRUE(quick.has_value()) << quick.error().message();
  EXPECT_EQ(quick->out, "done\n");
  const auto quick_group = jvr_test::read_file(dir / "helper.group");
  // Both scripts write to the same file, so a different number confirms that the second run
  // replaced it and that the check below looks at the new group.
  EXPECT_NE(quick_group, slow_group);
  EXPECT_TRUE(group_gone(quick_group.substr(0, quick_group.size() - 1)));
}

TEST(Supervisor, AHelperDiesWithTheProgramThatStartedIt) {
  jvr_test::TempDir dir;
  const auto helper = script(dir, "echo $$; exec sleep 300");
  // Killed, it leaves its own work folder behind: in the test's folder.
  jvr_test::Child::Options options;
  options.env["TMPDIR"] = dir.path().string();
  jvr_test::Child starter(jvr_test::helper_program("tools_spawn_child"), {helper.string()},
                          options);
  const auto line = starter.read_line();
  ASSERT_TRUE(line.has_value());
  const pid_t pid = std::stoi(*line);
  // The helper must be alive before its starter is killed, or the check at the end would pass
  // without proving anything.
  ASSERT_EQ(::kill(pid, 0), 0);
  // SIGKILL cannot be caught, so no cleanup in the starter can run; the helper has to end without
  // its help.
  starter.kill(SIGKILL);
  ASSERT_TRUE(starter.wait().has_value());
  EXPECT_TRUE(group_gone(*line));
}

TEST(Supervisor, KillingASpawnedHelperEndsWhatItStarted) {
  jvr_test::TempDir dir;
  auto spawned = spawn(Command{script(dir, "sleep 300 & echo $!; wait"), {}, {}, {}}, "x");
  ASSERT_TRUE(spawned.has_value()) << spawned.error().message();
  // The helper leads its own group, so its process id is the group's number. It is noted now,
  // while the helper still runs.
  const std::string group = std::to_string(spawned->child().pid());
  const auto out = spawned->child().take_stdout();
  std::string line;
  char c = 0;
  // Reads only up to the newline. The sleep keeps the pipe open, so reading to its end would
  // block.
  while (::read(out.get(), &c, 1) == 1 && c != '\n')
    line += c;
  // The background process must share the helper's group, since that is how the kill can reach it.
  EXPECT_EQ(::getpgid(std::stoi(line)), spawned->child().pid());
  spawned->kill();
  // A repeated kill must do no harm.
  spawned->kill();
  EXPECT_TRUE(group_gone(group));
  // The helper wrote nothing to stderr, so its failure is the fixed sentence, with no mention of
  // the signal.
  EXPECT_EQ(spawned->failure(), ProcError(ProcError::Failed{"x", "it stopped without saying why"}));
}

}  // namespace
}  // namespace jvr_tools::proc

// Runs of stand-in host programs: what each kind of ending reads as, and what is kept of it.
#include "skerrydownloadmanager/extension/host_runs.hpp"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <string>

#include "jvr_test/temp_dir.hpp"

namespace skerrydownloadmanager::extension {
namespace {

namespace fs = std::filesystem;

// Each call writes over the same file name, so a test can build the expected command line once and
// swap the script behind it.
fs::path stand_in(const jvr_test::TempDir& dir, const std::string& body) {
  const fs::path file = dir / "skerrydownloadmanager-nmhost";
  jvr_test::write_file(file, "#!/bin/sh\n" + body + "\n");
  ::chmod(file.c_str(), 0755);
  return file;
}

TEST(HostRuns, EachEndingReadsAsItsOutcome) {
  jvr_test::TempDir dir;
  struct Case {
    std::string what;
    std::string body;
    HostOutcome outcome;
  };
  // A failure's text starts with the command as run, so the expected texts are built from the path
  // that stand_in writes to.
  const std::string run = (dir / "skerrydownloadmanager-nmhost").string() + " --register";
  // Lines are joined with "; ", or with a space after one that ends in a full stop; blank lines
  // drop out and runs of spaces shrink to one. The refusal shows that a colon at a line's end also
  // takes just a space.
  const Case cases[] = {
      {"two lines", "echo registered; echo '  for   Chromium'", "registered; for Chromium"},
      {"a line that ends its sentence", "echo 'no extension: load it.'; echo registered",
       "no extension: load it. registered"},
      {"blank lines between", "printf 'one\\r\\n\\n  two\\n'", "one; two"},
      {"a refusal", "echo 'portable   mode:\n refused' >&2; exit 1",
       std::unexpected(run + ": exit code: 1: portable mode: refused")},
      {"killed", "kill -9 $$", std::unexpected(run + ": killed by signal 9 (SIGKILL)")},
      {"both streams", "echo out; echo err >&2", "out; err"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(run_host(stand_in(dir, c.body), "--register"), c.outcome);
  }
  const fs::path missing = dir / "missing";
  const HostOutcome none = run_host(missing, "--register");
  ASSERT_FALSE(none);
  // Just the start is compared; the reason after the path is left open.
  EXPECT_TRUE(none.error().starts_with(missing.string() + ": ")) << none.error();
}

TEST(HostRuns, AHostThatNeverAnswersIsEnded) {
  jvr_test::TempDir dir;
  // With exec the sleep takes the shell's place, so ending the host leaves no child of the shell
  // behind.
  const fs::path host = stand_in(dir, "exec sleep 600");
  EXPECT_EQ(run_host(host, "--register"),
            HostOutcome(std::unexpected(host.string() + " --register: no answer in 20s")));
}

TEST(HostRuns, TheLastOutcomeIsKeptForTheStatusLines) {
  registered_as(std::unexpected(std::string("it failed")));
  {
    // The block releases the lock before the next outcome is handed in.
    std::lock_guard lock(REGISTER_ERROR.lock);
    EXPECT_EQ(REGISTER_ERROR.text, "it failed");
  }
  registered_as(std::string("fine"));
  std::lock_guard lock(REGISTER_ERROR.lock);
  // A success clears the failure kept before it.
  EXPECT_EQ(REGISTER_ERROR.text, std::nullopt);
}

}  // namespace
}  // namespace skerrydownloadmanager::extension

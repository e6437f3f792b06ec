/*
 * Runs the whole log once with real files: set-up, filtering, rolling, line layout, file modes and
 * reading the tail. It is a single test because init() takes effect once per process, and its
 * steps depend on their order.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <regex>
#include <sstream>

#include "jvr_crash/logs/logs.hpp"
#include "jvr_test/temp_dir.hpp"

namespace jvr_crash::logs {
namespace {

namespace fs = std::filesystem;

// The one set-up of this process.
TEST(LogSetUp, EventsRollThroughFourFilesOfAtMostTwoMebibytesInTheLineLayout) {
  jvr_test::TempDir data;
  // Must be set before init(), which reads it once.
  jvr_test::ScopedEnv level("JVR_LOG", "warn,jvr_engine=debug");
  // The default list lets info through for this target, so it is the unattached sink that drops
  // the event.
  logger("jvr_engine::early").info("before the set-up: dropped");
  flush(std::chrono::seconds(1));  // no log yet: returns at once

  // Whatever the folders' and the file's modes were, the log is the user's alone.
  const mode_t mask = ::umask(0);
  fs::permissions(data.path(), fs::perms::all);
  fs::create_directory(dir(data.path()));
  fs::permissions(dir(data.path()), fs::perms::all);
  jvr_test::write_file(current(dir(data.path()), "jvr"), "");
  fs::permissions(current(dir(data.path()), "jvr"), fs::perms::all);

  init(data.path(), "jvr");
  auto& engine = logger("jvr_engine::download");
  auto& other = logger("somebody::else");
  const std::string filler(200, 'x');
  // A line has about 270 bytes, so the total exceeds the 8 MiB that four files hold and the oldest
  // copy is overwritten.
  for (int i = 0; i < 45000; ++i) {  // about 10 MiB
    engine.debug("line {} {}", i, filler);
    other.info("never written {}", i);
  }
  engine.warn("last");
  // The lines are written by another thread; the files are complete only after this wait.
  flush(std::chrono::seconds(60));

  const fs::path folder = dir(data.path());
  for (std::uint64_t n = 1; n <= 3; ++n) {
    SCOPED_TRACE(n);
    ASSERT_TRUE(fs::exists(rolled(folder, "jvr", n)));
    EXPECT_LE(fs::file_size(rolled(folder, "jvr", n)), kRollAt);
    // A file rolls when the next line would not fit, so it ends less than one line short of the
    // limit.
    EXPECT_GT(fs::file_size(rolled(folder, "jvr", n)), kRollAt - 1000);
  }
  EXPECT_FALSE(fs::exists(rolled(folder, "jvr", 4)));
  ::umask(mask);
  EXPECT_EQ(fs::status(folder).permissions(), fs::perms::owner_all);
  for (const fs::path& file : {current(folder, "jvr"), rolled(folder, "jvr", 1)}) {
    SCOPED_TRACE(file.string());
    EXPECT_EQ(fs::status(file).permissions(), fs::perms::owner_read | fs::perms::owner_write);
  }

  const std::string current_text = jvr_test::read_file(current(folder, "jvr"));
  EXPECT_LE(current_text.size(), kRollAt);
  std::istringstream lines(current_text);
  const std::regex layout(
      R"(\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d\.\d{6}Z (DEBUG| WARN) +main jvr_engine::download: .*)");
  std::string line;
  std::string last;
  while (std::getline(lines, line)) {
    ASSERT_TRUE(std::regex_match(line, layout)) << line;
    last = line;
  }
  // One space before "main" shows that no longer thread name has logged yet.
  EXPECT_TRUE(last.ends_with(" WARN main jvr_engine::download: last"));
  EXPECT_EQ(current_text.find("never written"), std::string::npos);
  EXPECT_EQ(current_text.find("before the set-up"), std::string::npos);

  // The last line must be the same whether read by tail() or straight from the file.
  const auto tail_lines = tail(data.path(), "jvr", 150);
  ASSERT_EQ(tail_lines.size(), 150u);
  EXPECT_EQ(tail_lines.back(), last);
}

}  // namespace
}  // namespace jvr_crash::logs

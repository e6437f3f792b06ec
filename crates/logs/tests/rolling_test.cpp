/*
 * Drives the rolling log on real files in temporary folders, from the size-limited writer up to
 * the queue-like `Rolling` wrapper and the reader `tail`. Most writer tests plant files of a
 * chosen size, open an `Inner` over them and append, then compare the current file with its
 * numbered copies. The limit and the number of copies come from `kRollAt` and `kRolledFiles`, so
 * the planted sizes follow those constants.
 */
#include "jvr_crash/logs/rolling.hpp"

#include <sys/stat.h>

#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <string>

#include "jvr_crash/logs/logs.hpp"
#include "jvr_test/temp_dir.hpp"
#include "kiln_os/regular_file.hpp"

namespace jvr_crash::logs {
namespace {

namespace fs = std::filesystem;

// A missing file counts as 0 bytes, so a test that expects an empty file must check that it exists
// as well.
std::uintmax_t size_of(const fs::path& path) {
  return fs::exists(path) ? fs::file_size(path) : 0;
}

// Number 0 names the current file and higher numbers its rolled copies, 1 being the newest. The
// folder belongs to the fixture object, which GoogleTest makes anew for each test.
class RollingFiles : public ::testing::Test {
 protected:
  fs::path log(std::uint64_t n = 0) const {
    return n == 0 ? current(tmp.path(), "jvr") : rolled(tmp.path(), "jvr", n);
  }
  Inner open() {
    auto inner = Inner::open(tmp.path(), "jvr");
    EXPECT_TRUE(inner.has_value());
    return std::move(*inner);
  }
  jvr_test::TempDir tmp;
};

TEST_F(RollingFiles, FileMayReachTheLimitExactlyAndOneByteMoreRolls) {
  jvr_test::write_file(log(), std::string(kRollAt - 10, 'a'));
  Inner inner = open();
  EXPECT_EQ(inner.size(), kRollAt - 10);

  // Nine letters and the line feed are the 10 bytes left under the limit, so nothing may roll yet.
  inner.append(std::string(9, 'b') + "\n");  // exactly at the limit
  EXPECT_EQ(size_of(log()), kRollAt);
  EXPECT_FALSE(fs::exists(log(1)));

  // Two more bytes would pass the limit, so the full file moves to copy 1 first and the size count
  // starts again at 2.
  inner.append("c\n");
  EXPECT_EQ(size_of(log(1)), kRollAt);
  EXPECT_EQ(jvr_test::read_file(log()), "c\n");
  EXPECT_EQ(inner.size(), 2u);
}

TEST_F(RollingFiles, OversizedFileAtStartIsContinuedAndRollsOnTheFirstLine) {
  jvr_test::write_file(log(), std::string(kRollAt + 100, 'a'));
  // Opening leaves the size as it is; the limit is applied on append.
  Inner inner = open();
  EXPECT_EQ(size_of(log()), kRollAt + 100);
  inner.append("x\n");
  EXPECT_EQ(size_of(log(1)), kRollAt + 100);
  EXPECT_EQ(jvr_test::read_file(log()), "x\n");
}

TEST_F(RollingFiles, LineLongerThanTheLimitRollsEvenAnEmptyFileAndIsWrittenWhole) {
  Inner inner = open();
  // The line is `kRollAt` + 6 bytes with its line feed. It cannot fit even in an empty file, so
  // the empty file becomes copy 1 and the line is neither split nor dropped.
  const std::string huge = std::string(kRollAt + 5, 'h') + "\n";
  inner.append(huge);
  EXPECT_TRUE(fs::exists(log(1)));
  EXPECT_EQ(size_of(log(1)), 0u);
  EXPECT_EQ(size_of(log()), huge.size());
}

TEST_F(RollingFiles, RollMovesEveryCopyUpAndDropsTheOldest) {
  // The current file is exactly full, so the first append has to roll: "one" moves to copy 2,
  // "two" to copy 3, and "three" is gone without a copy 4 appearing.
  jvr_test::write_file(log(), std::string(kRollAt, '0'));
  jvr_test::write_file(log(1), "one");
  jvr_test::write_file(log(2), "two");
  jvr_test::write_file(log(3), "three");
  Inner inner = open();
  inner.append("new\n");
  EXPECT_EQ(jvr_test::read_file(log()), "new\n");
  EXPECT_EQ(size_of(log(1)), kRollAt);
  EXPECT_EQ(jvr_test::read_file(log(2)), "one");
  EXPECT_EQ(jvr_test::read_file(log(3)), "two");
  EXPECT_FALSE(fs::exists(rolled(tmp.path(), "jvr", 4)));
}

TEST_F(RollingFiles, ACurrentFileThatCannotBeMovedAsideNeverGrowsPastTheLimit) {
  // Non-empty folders in the copies' places make every rename of the roll fail.
  for (std::uint64_t n = 1; n <= kRolledFiles; ++n) {
    fs::create_directories(log(n));
    jvr_test::write_file(log(n) / "keep", "x");
  }
  Inner inner = open();
  const std::string line(1000, 'l');
  // Each append is 1001 bytes, 5,005,000 in all, so the limit is met more than once. Checking
  // after every append catches a breach that a later roll would hide.
  for (int i = 0; i < 5000; ++i) {  // about 2.4 times the limit
    inner.append(line + "\n");
    ASSERT_LE(size_of(log()), kRollAt);
  }
  EXPECT_TRUE(inner.has_file());
  EXPECT_GT(size_of(log()), 0u);
}

// Whatever stands in the log's place goes aside as "jvr.log.bad", told once, and the lines go
// to a log made anew in the folder: never through a link, and never nowhere.
TEST_F(RollingFiles, WhatStandsInTheLogsPlaceGoesAsideAndTheLogIsMadeAnew) {
  struct Case {
    const char* what;
    std::function<void(const fs::path& log, const fs::path& outside)> plant;
  };
  const Case cases[] = {
      {"a link that leads nowhere",
       [](const fs::path& log, const fs::path& outside) {
         // The folder "gone" does not exist, so a file could not be created through this link
         // either.
         fs::create_symlink(outside / "gone" / "jvr.log", log);
       }},
      {"a link into another folder",
       [](const fs::path& log, const fs::path& outside) {
         // Here the link's folder exists, so an open that followed the link would create the
         // outside file; the check on `outside / "jvr.log"` below would see it.
         fs::create_symlink(outside / "jvr.log", log);
       }},
      {"a FIFO", [](const fs::path& log, const fs::path&) { ::mkfifo(log.c_str(), 0600); }},
      {"a folder", [](const fs::path& log, const fs::path&) { fs::create_directory(log); }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    jvr_test::TempDir dir;
    const fs::path folder = dir / "logs";
    const fs::path outside = dir / "outside";
    fs::create_directories(folder);
    fs::create_directories(outside);
    const fs::path file = current(folder, "jvr");
    c.plant(file, outside);
    (void)kiln_os::take_refusals();

    auto inner = Inner::open(folder, "jvr");
    // Recorded without leaving the test, so the remaining cases still run.
    if (!inner) {
      ADD_FAILURE() << "no log";
      continue;
    }
    inner->append("first line\n");

    // `symlink_status` does not follow links: a link still standing here would show as a link, and
    // a dangling one moved aside still counts as existing.
    EXPECT_EQ(fs::symlink_status(file).type(), fs::file_type::regular);
    EXPECT_EQ(jvr_test::read_file(file), "first line\n");
    EXPECT_FALSE(fs::exists(outside / "jvr.log")) << "written through the link";
    EXPECT_TRUE(fs::exists(fs::symlink_status(folder / "jvr.log.bad"))) << "not kept aside";
    // The list was emptied just before the open, so the one entry expected here comes from this
    // case.
    const auto told = kiln_os::take_refusals();
    EXPECT_TRUE(told.size() == 1 && told[0].starts_with(file.string() + " was ") &&
                told[0].find("jvr.log.bad") != std::string::npos)
        << testing::PrintToString(told);
  }
}

TEST_F(RollingFiles, FlushProvesEveryEarlierLineIsInTheFile) {
  auto rolling = Rolling::over(open(), "test");
  ASSERT_TRUE(rolling);
  for (int i = 0; i < 100; ++i)
    ASSERT_TRUE(rolling->write("line " + std::to_string(i) + "\n"));
  // The file is read while `rolling` is still alive, so the lines must have arrived through the
  // flush and not through its destruction.
  rolling->flush(std::chrono::seconds(30));
  const std::string text = jvr_test::read_file(log());
  EXPECT_TRUE(text.starts_with("line 0\n"));
  EXPECT_TRUE(text.ends_with("line 99\n"));
}

TEST_F(RollingFiles, TailReadsTheCurrentFileAndItsFirstCopyOldestFirst) {
  struct Case {
    const char* what;
    int current_lines;
    int rolled_lines;
    std::size_t count;
    std::size_t expected;
    std::string first;
    std::string last;
  };
  // The newest lines are kept. 150 of 200 current lines start at c50; with 40 current lines the
  // other 110 come from the copy's 500, starting at r390.
  const Case cases[] = {
      {"current file alone is enough", 200, 500, 150, 150, "c50", "c199"},
      {"first copy fills up", 40, 500, 150, 150, "r390", "c39"},
      {"fewer lines than asked", 3, 2, 150, 5, "r0", "c2"},
      {"no files", 0, 0, 150, 0, "", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // A folder for each case, so files from an earlier one cannot add lines.
    jvr_test::TempDir data;
    fs::create_directories(dir(data.path()));
    // Zero lines means no file at all. Odd lines end in CR LF, so an expected last line such as
    // "c199" also shows that the CR is removed.
    auto fill = [](const fs::path& path, const char* prefix, int n) {
      if (n == 0) return;
      std::ofstream out(path, std::ios::binary);
      for (int i = 0; i < n; ++i)
        out << prefix << i << (i % 2 ? "\r\n" : "\n");
    };
    fill(current(dir(data.path()), "jvr"), "c", c.current_lines);
    fill(rolled(dir(data.path()), "jvr", 1), "r", c.rolled_lines);
    const auto lines = tail(data.path(), "jvr", c.count);
    ASSERT_EQ(lines.size(), c.expected);
    if (!lines.empty()) {
      EXPECT_EQ(lines.front(), c.first);
      EXPECT_EQ(lines.back(), c.last);
    }
  }
}

TEST_F(RollingFiles, TailReplacesBrokenUtf8AndKeepsALastLineWithoutLineFeed) {
  fs::create_directories(dir(tmp.path()));
  jvr_test::write_file(current(dir(tmp.path()), "jvr"), "ok\nbad \xff\xfe end\nno end");
  // `tail` takes the data folder and looks in `dir()` of it, while `Inner::open` takes the log
  // folder itself. Each of the two broken bytes gives its own U+FFFD.
  const auto lines = tail(tmp.path(), "jvr", 10);
  ASSERT_EQ(lines.size(), 3u);
  EXPECT_EQ(lines[1], "bad \xEF\xBF\xBD\xEF\xBF\xBD end");
  EXPECT_EQ(lines[2], "no end");
}

}  // namespace
}  // namespace jvr_crash::logs

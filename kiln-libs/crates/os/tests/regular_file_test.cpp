/*
 * Checks that the calls for reading, opening, writing and setting aside refuse a FIFO, a folder or
 * a device with a text that names it, and do so without blocking. Each test works in its own
 * temporary folder, made by the fixture before it and removed after it. Refusals gather in state
 * that outlasts a call until take_refusals empties it, so the tests that compare them drain it
 * first.
 */
#include "kiln_os/regular_file.hpp"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <fstream>

namespace {

namespace fs = std::filesystem;

class RegularRead : public ::testing::Test {
 protected:
  void SetUp() override {
    // mkdtemp writes the folder's real name over the six X in place, so the pattern must be a
    // writable string.
    std::string pattern = (fs::temp_directory_path() / "regular-read-XXXXXX").string();
    ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
    dir = pattern;
  }
  void TearDown() override {
    std::error_code ignored;
    fs::remove_all(dir, ignored);
  }
  fs::path write(const std::string& name, const std::string& bytes) const {
    // The stream is a temporary, closed at the end of this statement, so the bytes are in the file
    // before its path is returned.
    std::ofstream(dir / name, std::ios::binary) << bytes;
    return dir / name;
  }
  fs::path dir;
};

TEST_F(RegularRead, TakesARegularFileUpToItsLimit) {
  // A limit of exactly 300,000 bytes passes, while 299,999 is an error and not a text cut short.
  const std::string bytes(300'000, 'x');
  const auto path = write("state.json", bytes);
  EXPECT_EQ(kiln_os::read_regular(path, bytes.size()), bytes);
  const auto over = kiln_os::read_regular(path, bytes.size() - 1);
  ASSERT_FALSE(over);
  EXPECT_TRUE(over.error().is(std::errc::file_too_large)) << over.error().message;
}

TEST_F(RegularRead, RefusesWhatIsNotARegularFileWithoutWaiting) {
  ASSERT_EQ(::mkfifo((dir / "fifo").c_str(), 0600), 0);
  fs::create_directory(dir / "folder");
  fs::create_symlink("/dev/zero", dir / "zeros");
  fs::create_symlink(dir / "nothing", dir / "dangling");
  struct Case {
    const char* name;
    std::errc kind;
    const char* says;
  };
  // A FIFO without a writer would block a plain open for ever, the device never ends.
  for (const Case& c : {Case{"fifo", std::errc::invalid_argument, "a FIFO, not a file"},
                        Case{"folder", std::errc::is_a_directory, "a folder, not a file"},
                        Case{"zeros", std::errc::invalid_argument, "a device, not a file"},
                        Case{"dangling", std::errc::no_such_file_or_directory, "No such file"},
                        Case{"missing", std::errc::no_such_file_or_directory, "No such file"}}) {
    SCOPED_TRACE(c.name);
    const auto read = kiln_os::read_regular(dir / c.name, 1 << 20);
    ASSERT_FALSE(read);
    EXPECT_TRUE(read.error().is(c.kind)) << read.error().message;
    EXPECT_NE(read.error().message.find(c.says), std::string::npos) << read.error().message;
    // For writing or locking the same holds, also for a FIFO nobody reads.
    const auto opened = kiln_os::open_own(dir / c.name, O_WRONLY | O_TRUNC);
    // O_CREAT is not passed, so the two names without a target fail here too instead of being
    // created.
    ASSERT_FALSE(opened);
    EXPECT_NE(opened.error().message.find(c.says), std::string::npos) << opened.error().message;
  }
  // 5000 bytes against a limit of 4096, which the message gives as 4096 / 1024 = 4 KiB.
  const auto big = kiln_os::read_regular(write("big", std::string(5000, 'x')), 4096);
  ASSERT_FALSE(big);
  EXPECT_EQ(big.error().message, "larger than 4 KiB");
  // By default the link is followed and the refusal above names the device; with links refused it
  // names the link itself.
  const auto linked = kiln_os::read_regular(dir / "zeros", 1 << 20, kiln_os::Links::refuse);
  ASSERT_FALSE(linked);
  EXPECT_EQ(linked.error().message, "a link, not a file");
}

TEST_F(RegularRead, AWriteInPlaceTakesOnlyARegularFileAndEmptiesItFirst) {
  // Nine bytes give way to two; if the file were not emptied first, it would read 423456789.
  const auto path = write("port", "123456789");
  ASSERT_TRUE(kiln_os::write_own(path, "42"));
  EXPECT_EQ(kiln_os::read_regular(path, 64), "42");
  struct stat st {};
  ASSERT_EQ(::stat(path.c_str(), &st), 0);
  // The stream that made the file leaves its mode to the umask, 0644 under 022, so 0600 shows that
  // write_own also narrows a file that was already there.
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  ASSERT_EQ(::mkfifo((dir / "fifo").c_str(), 0600), 0);
  EXPECT_FALSE(kiln_os::write_own(dir / "fifo", "42"));
}

TEST_F(RegularRead, WhatStandsInAFilesPlaceIsSetAsideAndTold) {
  (void)kiln_os::take_refusals();
  ASSERT_EQ(::mkfifo((dir / "ipc.json").c_str(), 0600), 0);
  const auto kept = write("kept.json", "{}");
  EXPECT_TRUE(kiln_os::set_aside(dir / "ipc.json"));
  EXPECT_TRUE(fs::is_fifo(dir / "ipc.json.bad"));
  // symlink_status looks at the name itself, so even a dangling link left there would count as
  // existing.
  EXPECT_FALSE(fs::exists(fs::symlink_status(dir / "ipc.json")));
  // A regular file and a missing one stay as they are.
  EXPECT_FALSE(kiln_os::set_aside(kept));
  EXPECT_FALSE(kiln_os::set_aside(dir / "missing"));
  // The whole list is compared, which also shows that the two calls that returned false added
  // nothing.
  EXPECT_EQ(kiln_os::take_refusals(),
            std::vector<std::string>{(dir / "ipc.json").string() +
                                     " was a FIFO, not a file; it is kept as ipc.json.bad and the "
                                     "file is made anew."});
}

// Each refused file is told once however often it is tried, in the order found, and a missing
// file is no refusal.
TEST_F(RegularRead, ARefusalIsToldOncePerFile) {
  (void)kiln_os::take_refusals();
  ASSERT_EQ(::mkfifo((dir / "a").c_str(), 0600), 0);
  fs::create_directory(dir / "b");
  for (int round = 0; round < 3; ++round) {
    (void)kiln_os::read_own(dir / "a", 64);
    (void)kiln_os::open_own(dir / "b", O_RDWR | O_CREAT);
    (void)kiln_os::read_own(dir / "missing", 64);
  }
  // Nine calls were made and six of them met a refused file, yet two entries are left.
  const auto told = kiln_os::take_refusals();
  ASSERT_EQ(told.size(), 2u);
  EXPECT_EQ(told[0],
            (dir / "a").string() +
                " could not be used (a FIFO, not a file); the program goes on without it.");
  EXPECT_EQ(told[1], (dir / "b").string() +
                         " could not be used (a folder, not a file); the program goes on without "
                         "it.");
  EXPECT_TRUE(kiln_os::take_refusals().empty());
}

}  // namespace

/*
 * Checks the platform helpers against the real system: folders looked up through environment
 * variables, detached programs, lock files, random bytes and the download marks kept in extended
 * attributes. Tests that need files make them in a temporary folder of their own, and variables
 * are overridden through scoped objects, so the order of those objects and their blocks matters.
 * The download tests read the attributes back with getxattr, so the temporary folder's file system
 * must support user attributes.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <sys/xattr.h>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <filesystem>
#include <thread>

#include "jvr_platform/file_lock.hpp"
#include "jvr_platform/known_folders.hpp"
#include "jvr_platform/mark_downloaded.hpp"
#include "jvr_platform/process.hpp"
#include "jvr_platform/random.hpp"
#include "jvr_test/temp_dir.hpp"

namespace {

using jvr_platform::KnownFolder;

TEST(KnownFolders, FollowXdgVariablesAndFallBackToHome) {
  jvr_test::ScopedEnv home("HOME", "/home/someone");
  {
    // The inner blocks keep each XDG_DATA_HOME value to its own check, while HOME stays overridden
    // for the whole test.
    jvr_test::ScopedEnv data("XDG_DATA_HOME", "/xdg/data");
    EXPECT_EQ(jvr_platform::known_folder(KnownFolder::RoamingAppData), "/xdg/data");
  }
  {
    // A relative XDG value is not a valid setting and is passed over.
    jvr_test::ScopedEnv data("XDG_DATA_HOME", "relative/data");
    EXPECT_EQ(jvr_platform::known_folder(KnownFolder::RoamingAppData),
              "/home/someone/.local/share");
  }
  jvr_test::ScopedEnv state("XDG_STATE_HOME", nullptr);
  EXPECT_EQ(jvr_platform::known_folder(KnownFolder::LocalAppData), "/home/someone/.local/state");
}

// Documents has no entry in the file and so falls back to its default name under HOME, while
// Downloads and Desktop follow their entries with $HOME filled in.
TEST(KnownFolders, DownloadsComeFromUserDirs) {
  jvr_test::TempDir dir;
  std::filesystem::create_directories(dir / "config");
  jvr_test::write_file(
      dir / "config/user-dirs.dirs",
      "# comment\nXDG_DESKTOP_DIR=\"$HOME/Desk\"\nXDG_DOWNLOAD_DIR=\"$HOME/Fetched\"\n");
  jvr_test::ScopedEnv home("HOME", dir.path().c_str());
  jvr_test::ScopedEnv config("XDG_CONFIG_HOME", (dir / "config").c_str());
  EXPECT_EQ(jvr_platform::known_folder(KnownFolder::Downloads), dir / "Fetched");
  EXPECT_EQ(jvr_platform::known_folder(KnownFolder::Desktop), dir / "Desk");
  EXPECT_EQ(jvr_platform::known_folder(KnownFolder::Documents), dir / "Documents");
  EXPECT_EQ(jvr_platform::known_folder(KnownFolder::Profile), dir.path());
  // The same process must now get the default names, so an earlier reading of the file may not be
  // kept.
  std::filesystem::remove(dir / "config/user-dirs.dirs");
  EXPECT_EQ(jvr_platform::known_folder(KnownFolder::Downloads), dir / "Downloads");
  EXPECT_EQ(jvr_platform::known_folder(KnownFolder::Desktop), dir / "Desktop");
}

TEST(Process, KnowsItsOwnProgramFile) {
  auto exe = jvr_platform::current_exe();
  ASSERT_TRUE(exe);
  // This is the file name of the test program itself, so renaming that program means changing it
  // here.
  EXPECT_EQ(exe->filename(), "jvr_platform_tests");
  EXPECT_GT(jvr_platform::process_id(), 0u);
}

TEST(Process, ADetachedProgramRunsAndIsNoChildOfOurs) {
  jvr_test::TempDir tmp;
  const auto pid_file = tmp / "pid";
  // The argument after the script becomes its $0, which passes the path without quoting it into
  // the script text. The exec keeps the shell's pid, so the number in the file is that of the
  // sleep.
  ASSERT_TRUE(jvr_platform::start_detached(
      {"sh", "-c", "echo $$ > \"$0.tmp\" && mv \"$0.tmp\" \"$0\" && exec sleep 60",
       pid_file.string()}));
  // Nothing is left to reap: the program was handed on before start_detached returned.
  errno = 0;
  // With WNOHANG, 0 would mean a child still running and a pid one that had ended unreaped; only
  // -1 with ECHILD means there is no child at all. A child left behind by another test in this
  // process would fail this too.
  EXPECT_EQ(::waitpid(-1, nullptr, WNOHANG), -1);
  EXPECT_EQ(errno, ECHILD);
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(120);
  while (!std::filesystem::exists(pid_file) && std::chrono::steady_clock::now() < deadline)
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  ASSERT_TRUE(std::filesystem::exists(pid_file));
  const pid_t pid = std::stoi(jvr_test::read_file(pid_file));
  // Ends the 60-second sleep early, and its success shows that the program was still there to be
  // signalled.
  EXPECT_EQ(::kill(pid, SIGTERM), 0);

  // A program that cannot be found must be reported to the caller, although it is started
  // detached; an empty command is refused as well.
  EXPECT_FALSE(jvr_platform::start_detached({"jvr-no-such-program"}));
  EXPECT_FALSE(jvr_platform::start_detached({}));
}

TEST(FileLock, SecondHolderIsRefusedUntilTheFirstCloses) {
  jvr_test::TempDir dir;
  auto first = jvr_platform::try_lock_file(dir / "lock");
  ASSERT_TRUE(first);
  // Both attempts come from one process, so the lock has to conflict even there. Ordinary POSIX
  // record locks would not, as they belong to the process.
  const auto second = jvr_platform::try_lock_file(dir / "lock");
  ASSERT_FALSE(second);
  EXPECT_TRUE(second.error().held);
  // Assigning an error destroys the lock held in first, which is what releases it.
  first = std::unexpected(jvr_platform::LockRefusal{});
  EXPECT_TRUE(jvr_platform::try_lock_file(dir / "lock"));
}

// What stands in the lock file's place is told, never taken for another copy's lock, and a
// FIFO does not hold the caller.
TEST(FileLock, WhatIsNoLockFileIsToldAsSuch) {
  jvr_test::TempDir dir;
  ASSERT_EQ(::mkfifo((dir / "fifo").c_str(), 0600), 0);
  std::filesystem::create_directory(dir / "folder");
  // The link's target lies in a folder that does not exist. Following it would end in a plain open
  // error, so the expected text shows that the link itself was noticed.
  std::filesystem::create_symlink(dir / "gone" / "lock", dir / "link");
  struct Case {
    const char* name;
    const char* told;
  };
  for (const Case& c : {Case{"fifo", "fifo is a FIFO, not a lock file"},
                        Case{"folder", "folder is a folder, not a lock file"},
                        Case{"link", "link is a link, not a lock file"},
                        Case{"no/such/lock", "cannot be opened: No such file"}}) {
    SCOPED_TRACE(c.name);
    const auto lock = jvr_platform::try_lock_file(dir / c.name);
    ASSERT_FALSE(lock);
    // held is what tells a lock in use, as in the test above, from a place where no lock can be
    // taken.
    EXPECT_FALSE(lock.error().held);
    EXPECT_NE(lock.error().why.find(c.told), std::string::npos) << lock.error().why;
  }
}

TEST(SecureRandom, FillsEveryByte) {
  std::uint8_t a[64] = {};
  std::uint8_t b[64] = {};
  ASSERT_TRUE(jvr_platform::secure_random(a));
  ASSERT_TRUE(jvr_platform::secure_random(b));
  // Both buffers start zeroed, so a call that reported success without writing would leave them
  // equal. Two random 64-byte values match by chance once in 2^512.
  EXPECT_NE(std::memcmp(a, b, sizeof a), 0);
}

}  // namespace

namespace {

TEST(MarkDownloaded, RecordsTheAddressUpToItsFirstLineBreak) {
  jvr_test::TempDir dir;
  const auto file = dir / "program";
  jvr_test::write_file(file, "bytes");
  struct Case {
    const char* address;
    const char* recorded;
  };
  // A login is looked for only before the host's end: "someone@" goes, but the "@" in "?q=a@b"
  // stays. In the last case the "@" stands behind the "#", so it must not be taken for the end of
  // a login.
  const Case cases[] = {
      {"https://example.org/a.zip", "https://example.org/a.zip"},
      {"https://example.org/b.zip\r\nZoneId=0", "https://example.org/b.zip"},
      {"https://example.org/c.zip\nnext", "https://example.org/c.zip"},
      // Anyone who can read the file reads its attributes: no login, no fragment.
      {"http://u:pw@h.test/a.bin#x", "http://h.test/a.bin"},
      {"https://someone@h.test:8443/d?q=a@b", "https://h.test:8443/d?q=a@b"},
      {"https://h.test/e#u:pw@x\nmore", "https://h.test/e"},
  };
  // The cases mark the same file in turn, so each address must fully replace the one before, even
  // a longer one.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.address);
    ASSERT_TRUE(jvr_platform::mark_downloaded(file, c.address).has_value());
    char value[256] = {};
    const ssize_t size = ::getxattr(file.c_str(), "user.xdg.origin.url", value, sizeof value - 1);
    ASSERT_GT(size, 0);
    // getxattr adds no terminating zero, so the text is built from the returned size.
    EXPECT_EQ(std::string(value, static_cast<std::size_t>(size)), c.recorded);
  }
  EXPECT_FALSE(jvr_platform::mark_downloaded(dir / "missing", "https://example.org").has_value());
}

// The referrer is kept only when it is a web page, and a new mark replaces the old one whole.
TEST(MarkDownloaded, KeepsAWebReferrerAndDropsAnOlderOne) {
  jvr_test::TempDir dir;
  const auto file = dir / "a.zip";
  jvr_test::write_file(file, "bytes");
  const auto referrer = [&]() -> std::optional<std::string> {
    char value[256] = {};
    const ssize_t size = ::getxattr(file.c_str(), "user.xdg.referrer.url", value, sizeof value - 1);
    // A missing attribute gives no value, while an empty one would give an empty string. The ""
    // case therefore demands that no attribute is written.
    if (size < 0) return std::nullopt;
    return std::string(value, static_cast<std::size_t>(size));
  };
  struct Case {
    std::optional<std::string_view> given;
    std::optional<std::string> kept;
  };
  // The order matters: the cases with no referrer and with an empty one each follow a case that
  // stored one, so they show that the old value is removed.
  const Case cases[] = {
      {"https://example.org/page\nReferrerUrl=x", "https://example.org/page"},
      {"http://example.org/", "http://example.org/"},
      {std::nullopt, std::nullopt},
      {"https://example.org/again", "https://example.org/again"},
      {"", std::nullopt},
      {"ftp://example.org/list", std::nullopt},
      {"page.html", std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.given.value_or("(none)")));
    ASSERT_TRUE(
        jvr_platform::mark_downloaded(file, "https://example.org/a.zip", c.given).has_value());
    EXPECT_EQ(referrer(), c.kept);
  }
}

}  // namespace

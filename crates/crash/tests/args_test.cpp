/*
 * Checks how the monitor's command line is parsed and where its socket path is placed. The parsing
 * test runs a table of argument lists through one comparison. The socket tests pass a runtime
 * folder or an empty one, and for the empty one inspect the per-user folder made under a temporary
 * folder of their own.
 */
#include "jvr_crash/monitor/args.hpp"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>

#include "jvr_crash/monitor/paths.hpp"
#include "jvr_test/temp_dir.hpp"

namespace jvr_crash {
namespace {

TEST(MonitorArgs, OnlyACompleteLineWithAnUnsigned32BitParentStartsTheMonitor) {
  struct Case {
    const char* name;
    std::vector<std::string> args;
    // Empty when the arguments must be refused.
    std::optional<MonitorArgs> expected;
  };
  // The parent must fit 32 bits: 4294967295 is 2^32 - 1 and passes, while 4294967296 must be
  // refused, not wrapped to 0. When an option is repeated the first value counts, so 7 wins over
  // 9.
  const Case cases[] = {
      {"complete",
       {"jvr", "--crash-monitor", "/run/s.sock", "--data", "/d", "--parent", "4711"},
       MonitorArgs{"/run/s.sock", "/d", 4711}},
      {"any order, first of each",
       {"jvr", "--parent", "7", "--data", "/d", "--crash-monitor", "s", "--parent", "9"},
       MonitorArgs{"s", "/d", 7}},
      {"a plus sign",
       {"jvr", "--crash-monitor", "s", "--data", "d", "--parent", "+42"},
       MonitorArgs{"s", "d", 42}},
      {"the largest",
       {"jvr", "--crash-monitor", "s", "--data", "d", "--parent", "4294967295"},
       MonitorArgs{"s", "d", 4294967295u}},
      {"--crash-monitor last", {"jvr", "--data", "d", "--parent", "1", "--crash-monitor"}, {}},
      {"no --data", {"jvr", "--crash-monitor", "s", "--parent", "1"}, {}},
      {"--data last", {"jvr", "--crash-monitor", "s", "--parent", "1", "--data"}, {}},
      {"no --parent", {"jvr", "--crash-monitor", "x", "--data", "d"}, {}},
      {"parent -1", {"jvr", "--crash-monitor", "s", "--data", "d", "--parent", "-1"}, {}},
      {"parent x", {"jvr", "--crash-monitor", "s", "--data", "d", "--parent", "x"}, {}},
      {"parent too big",
       {"jvr", "--crash-monitor", "s", "--data", "d", "--parent", "4294967296"},
       {}},
      {"parent with a space", {"jvr", "--crash-monitor", "s", "--data", "d", "--parent", " 1"}, {}},
      {"parent a lone plus", {"jvr", "--crash-monitor", "s", "--data", "d", "--parent", "+"}, {}},
      {"the program path is no argument", {"--crash-monitor", "--data", "d", "--parent", "1"}, {}},
      {"nothing", {}, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(MonitorArgs::parse(c.args), c.expected);
  }
}

TEST(SocketPath, TheRuntimeFolderFirstElseAPrivateFolderOfTheUsersInTheTemporaryOne) {
  jvr_test::TempDir dir;
  EXPECT_EQ(monitor::socket_path_in("/run/user/1000", dir.path(), 4711),
            std::filesystem::path("/run/user/1000/jvr-crash-4711.sock"));

  // The folder's name carries the user id and the socket's the parent id, so calls for different
  // parents share one folder.
  const auto folder = dir / ("jvr-" + std::to_string(::getuid()));
  const auto path = monitor::socket_path_in("", dir.path(), 4711);
  ASSERT_TRUE(path) << path.error();
  EXPECT_EQ(*path, folder / "jvr-crash-4711.sock");
  struct stat st {};
  // lstat looks at the entry itself, so a link here would not pass with its target's mode.
  ASSERT_EQ(::lstat(folder.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0700u);

  // A folder of ours that others may enter is closed again before use.
  ::chmod(folder.c_str(), 0777);
  ASSERT_TRUE(monitor::socket_path_in("", dir.path(), 1));
  ASSERT_EQ(::lstat(folder.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0700u);
}

TEST(SocketPath, AFolderOfThatNameThatIsNotTheUsersOwnIsRefused) {
  jvr_test::TempDir dir;
  const auto folder = dir / ("jvr-" + std::to_string(::getuid()));
  // Another user's folder cannot be made without root; a link someone left stands in for it.
  std::filesystem::create_directory(dir / "elsewhere");
  // The link leads to a folder this user does own, so a check that followed it would wrongly
  // accept it.
  std::filesystem::create_directory_symlink(dir / "elsewhere", folder);
  EXPECT_FALSE(monitor::socket_path_in("", dir.path(), 4711));
  // Only root may give a folder away, so other users skip this part. Removing the link first frees
  // the name and leaves its target alone.
  if (::getuid() == 0) {
    std::filesystem::remove(folder);
    std::filesystem::create_directory(folder);
    ASSERT_EQ(::chown(folder.c_str(), 65534, 65534), 0);
    EXPECT_FALSE(monitor::socket_path_in("", dir.path(), 4711));
  }
}

}  // namespace
}  // namespace jvr_crash

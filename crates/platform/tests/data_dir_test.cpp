#include "jvr_platform/data_dir.hpp"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include "jvr_test/child.hpp"
#include "jvr_test/temp_dir.hpp"

namespace {

namespace fs = std::filesystem;
using jvr_test::Child;
using jvr_test::ScopedEnv;
using jvr_test::TempDir;

TEST(DataDir, EnvironmentVariableWinsAndIsMadeAbsolute) {
  TempDir dir;
  fs::path old_cwd = fs::current_path();
  fs::current_path(dir.path());
  {
    ScopedEnv env("JVR_DATA_DIR", "rel/state");
    EXPECT_EQ(jvr_platform::detail::resolve_data_dir(), dir / "rel/state");
  }
  fs::current_path(old_cwd);
}

TEST(DataDir, EmptyVariableCountsAsUnset) {
  TempDir dir;
  ScopedEnv env("JVR_DATA_DIR", "");
  ScopedEnv xdg("XDG_DATA_HOME", dir.path().c_str());
  EXPECT_EQ(jvr_platform::detail::resolve_data_dir(), dir / "skerrydownloadmanager");
}

TEST(DataDir, OldFolderIsRenamedOnlyWhenTheNewOneIsMissing) {
  TempDir dir;
  ScopedEnv env("JVR_DATA_DIR", nullptr);
  ScopedEnv xdg("XDG_DATA_HOME", dir.path().c_str());
  fs::create_directory(dir / "tidewell");
  jvr_test::write_file(dir / "tidewell/downloads.json", "{}");
  EXPECT_EQ(jvr_platform::detail::resolve_data_dir(), dir / "skerrydownloadmanager");
  EXPECT_TRUE(fs::exists(dir / "skerrydownloadmanager/downloads.json"));
  EXPECT_FALSE(fs::exists(dir / "tidewell"));

  fs::create_directory(dir / "tidewell");
  EXPECT_EQ(jvr_platform::detail::resolve_data_dir(), dir / "skerrydownloadmanager");
  EXPECT_TRUE(fs::exists(dir / "tidewell"));
}

TEST(DataDir, PortableFolderMustBeAWritableFolder) {
  TempDir dir;
  fs::path program = dir / "bin/skerrydownloadmanager";
  fs::create_directories(dir / "bin");
  EXPECT_EQ(jvr_platform::detail::portable_dir_of(program), std::nullopt);
  jvr_test::write_file(dir / "bin/data", "");
  EXPECT_EQ(jvr_platform::detail::portable_dir_of(program), std::nullopt);
  fs::remove(dir / "bin/data");
  fs::create_directory(dir / "bin/data");
  EXPECT_EQ(jvr_platform::detail::portable_dir_of(program), dir / "bin/data");
  EXPECT_FALSE(fs::exists(dir / "bin/data/.write-test"));
  EXPECT_EQ(jvr_platform::detail::portable_dir_of("skerrydownloadmanager"), std::nullopt);
}

TEST(DataDir, FixedFolderWinsOverEverythingAndIsSetOnce) {
  // Runs in a child so that the process-wide cells start empty.
  TempDir dir;
  Child child(jvr_test::helper_program("data_dir_child"), {"data-dir"},
              {.env = {{"JVR_DATA_DIR", (dir / "from-env").string()}}});
  EXPECT_EQ(child.read_line(), (dir / "from-env").string());
  EXPECT_EQ(child.wait(), 0);

  jvr_platform::set_data_dir(dir / "first");
  jvr_platform::set_data_dir(dir / "second");
  EXPECT_EQ(jvr_platform::data_dir(), dir / "first");
}

TEST(PrivateFolder, ANewFolderAndAnOpenOneOfOursAreTheOwnersAlone) {
  TempDir dir;
  const fs::path open = dir / "open";
  fs::create_directory(open);
  ASSERT_EQ(::chmod(open.c_str(), 0755), 0);
  for (const fs::path& folder : {dir / "made" / "below", open}) {
    SCOPED_TRACE(folder.string());
    ASSERT_TRUE(jvr_platform::create_private_folder(folder));
    struct stat st {};
    ASSERT_EQ(::stat(folder.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u);
  }
}

TEST(InstanceLock, SecondProcessIsRefusedUntilTheHolderEnds) {
  TempDir dir;
  Child::Options options{.env = {{"JVR_DATA_DIR", (dir / "data").string()}}};
  auto helper = jvr_test::helper_program("data_dir_child");
  Child holder(helper, {"lock"}, options);
  ASSERT_EQ(holder.read_line(), "locked");
  struct stat st {};
  ASSERT_EQ(::stat((dir / "data").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0700u);

  Child second(helper, {"lock"}, options);
  EXPECT_EQ(second.read_line(), "busy");
  second.close_input();
  EXPECT_EQ(second.wait(), 0);

  holder.close_input();
  ASSERT_EQ(holder.wait(), 0);
  Child third(helper, {"lock"}, options);
  EXPECT_EQ(third.read_line(), "locked");
  third.close_input();
  EXPECT_EQ(third.wait(), 0);
}

}  // namespace

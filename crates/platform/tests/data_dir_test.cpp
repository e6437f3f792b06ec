#include "jvr_platform/data_dir.hpp"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>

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

// What stands in the lock file's place is set aside and told, and the lock is taken on a new
// file; what cannot be set aside is refused as what it is, never as another copy's lock.
TEST(InstanceLock, WhatStandsInTheLockFilesPlaceIsSetAside) {
  enum class Form { fifo, folder, device, dangling_link, folder_beside_a_full_one };
  struct Case {
    const char* name;
    Form form;
    std::string first_line;  // the helper's answer, after the data folder
    const char* told;        // after the path of the lock file
  };
  const Case cases[] = {
      {"a FIFO", Form::fifo, "locked", " was a FIFO, not a file; it is kept as instance.lock.bad"},
      {"a folder", Form::folder, "locked",
       " was a folder, not a file; it is kept as instance.lock.bad"},
      {"a device", Form::device, "locked",
       " was a device, not a file; it is kept as instance.lock.bad"},
      {"a dangling link", Form::dangling_link, "locked",
       " was a link, not a file; it is kept as instance.lock.bad"},
      // A folder cannot replace one that holds files.
      {"a folder where one set aside before holds files", Form::folder_beside_a_full_one,
       "refused: {lock} is a folder, not a lock file", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    const fs::path data = dir / "data";
    const fs::path lock = data / "instance.lock";
    fs::create_directories(data);
    switch (c.form) {
      case Form::fifo:
        ASSERT_EQ(::mkfifo(lock.c_str(), 0600), 0);
        break;
      case Form::folder:
        fs::create_directory(lock);
        break;
      case Form::device:
        if (::mknod(lock.c_str(), S_IFCHR | 0600, ::makedev(1, 5)) != 0) continue;
        break;
      case Form::dangling_link:
        fs::create_symlink(dir / "gone" / "lock", lock);
        break;
      case Form::folder_beside_a_full_one:
        fs::create_directory(lock);
        fs::create_directories(data / "instance.lock.bad" / "kept");
        break;
    }
    Child holder(jvr_test::helper_program("data_dir_child"), {"lock"},
                 {.env = {{"JVR_DATA_DIR", data.string()}}});
    std::string want = c.first_line;
    if (const auto at = want.find("{lock}"); at != std::string::npos)
      want.replace(at, 6, lock.string());
    EXPECT_EQ(holder.read_line(), want);
    if (*c.told) {
      EXPECT_EQ(holder.read_line(), lock.string() + c.told + " and the file is made anew.");
      EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(lock)));
      EXPECT_TRUE(fs::exists(fs::symlink_status(data / "instance.lock.bad")));
    }
    holder.close_input();
    EXPECT_EQ(holder.wait(), 0);
  }
}

}  // namespace

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "jvr_test/temp_dir.hpp"
#include "skerry_rename/rename.hpp"

namespace skerrydownloadmanager::deferred_rename {
namespace {

namespace fs = std::filesystem;

struct Ran {
  bool ok = false;
  std::string output;  // what the command wrote, both streams
};

Ran run(const std::string& command) {
  Ran ran;
  FILE* pipe = ::popen((command + " 2>&1").c_str(), "r");
  if (pipe == nullptr) return ran;
  char buffer[256];
  while (std::fgets(buffer, sizeof buffer, pipe) != nullptr)
    ran.output += buffer;
  ran.ok = ::pclose(pipe) == 0;
  return ran;
}

// A small FAT file system mounted from an image: it ignores letter case, as Windows drives do.
class VfatFolder : public ::testing::Test {
 protected:
  void SetUp() override {
    if (::geteuid() != 0) GTEST_SKIP() << "mounting a vfat image needs root";
    if (!run("command -v mkfs.vfat").ok) GTEST_SKIP() << "mkfs.vfat (dosfstools) is not installed";
    const fs::path image = temp_ / "fat.img";
    mount_ = temp_ / "mnt";
    fs::create_directory(mount_);
    const Ran made =
        run("truncate -s 8M '" + image.string() + "' && mkfs.vfat '" + image.string() + "'");
    if (!made.ok) GTEST_SKIP() << "mkfs.vfat could not make an image: " << made.output;
    const Ran mounted =
        run("mount -t vfat -o loop '" + image.string() + "' '" + mount_.string() + "'");
    if (!mounted.ok) GTEST_SKIP() << "the vfat image could not be mounted: " << mounted.output;
    mounted_ = true;
  }
  void TearDown() override {
    if (mounted_) (void)run("umount '" + mount_.string() + "'");
  }

  jvr_test::TempDir temp_;
  fs::path mount_;
  bool mounted_ = false;
};

TEST_F(VfatFolder, CaseOnlyRenameKeepsTheNameWithoutNumber) {
  jvr_test::write_file(mount_ / "photo.jpg", "pixels");
  ASSERT_TRUE(same_existing_entry(mount_ / "photo.jpg", mount_ / "Photo.jpg"));
  auto target = reserve_target_path(mount_ / "photo.jpg", "Photo.jpg", false);
  ASSERT_TRUE(target.has_value());
  EXPECT_EQ(target->path, mount_ / "Photo.jpg");
  EXPECT_FALSE(target->reservation.has_value());
  auto renamed = rename_reserved_or_number(mount_ / "photo.jpg", std::move(*target), false);
  ASSERT_TRUE(renamed.has_value()) << renamed.error().message;
  EXPECT_EQ(*renamed, mount_ / "Photo.jpg");
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(mount_))
    names.push_back(entry.path().filename());
  EXPECT_EQ(names, std::vector<std::string>{"Photo.jpg"});
  EXPECT_EQ(jvr_test::read_file(mount_ / "Photo.jpg"), "pixels");
}

}  // namespace
}  // namespace skerrydownloadmanager::deferred_rename

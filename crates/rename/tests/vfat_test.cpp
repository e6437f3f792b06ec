#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "jvr_test/temp_dir.hpp"
#include "skerry_rename/rename.hpp"

namespace skerrydownloadmanager::deferred_rename {
namespace {

namespace fs = std::filesystem;

bool run(const std::string& command) {
  return std::system((command + " >/dev/null 2>&1").c_str()) == 0;
}

// A small FAT file system mounted from an image: it ignores letter case, as Windows drives do.
class VfatFolder : public ::testing::Test {
 protected:
  void SetUp() override {
    if (::geteuid() != 0) GTEST_SKIP() << "mounting a vfat image needs root";
    if (!run("command -v mkfs.vfat")) GTEST_SKIP() << "mkfs.vfat (dosfstools) is not installed";
    const fs::path image = temp_ / "fat.img";
    mount_ = temp_ / "mnt";
    fs::create_directory(mount_);
    if (!run("truncate -s 8M '" + image.string() + "' && mkfs.vfat '" + image.string() + "'")) {
      GTEST_SKIP() << "mkfs.vfat could not make an image";
    }
    if (!run("mount -t vfat -o loop '" + image.string() + "' '" + mount_.string() + "'")) {
      GTEST_SKIP() << "the vfat image could not be mounted (no loop device or no mount rights)";
    }
    mounted_ = true;
  }
  void TearDown() override {
    if (mounted_) run("umount '" + mount_.string() + "'");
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

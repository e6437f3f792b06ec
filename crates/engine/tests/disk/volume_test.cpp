/*
 * Checks the free space and file system type reported for a path, and the lookup of a type in a
 * mount table. The first tests use real temporary folders and compare with what findmnt, statvfs
 * and df say about the same folder. The mount table test works on fixed text, so it can cover
 * mounts the machine does not have.
 */
#include "jvr_engine/disk/volume.hpp"

#include <sys/statvfs.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "jvr_platform/volumes.hpp"
#include "jvr_test/child.hpp"
#include "jvr_test/temp_dir.hpp"

namespace jvr_engine::disk {
namespace {

std::string findmnt_type(const std::filesystem::path& dir) {
  jvr_test::Child child("/usr/bin/findmnt", {"-n", "-o", "FSTYPE", "-T", dir.string()});
  auto line = child.read_line();
  EXPECT_EQ(child.wait(), 0);
  return line.value_or("");
}

std::uint64_t statvfs_free(const std::filesystem::path& dir) {
  struct statvfs info {};
  EXPECT_EQ(::statvfs(dir.c_str(), &info), 0);
  // f_bavail counts the blocks an unprivileged user may still take, in units of f_frsize. The cast
  // comes first so that the product is computed in 64 bits.
  return static_cast<std::uint64_t>(info.f_bavail) * info.f_frsize;
}

// Other programs write to the same disk meanwhile, so free space is compared loosely.
void expect_near(std::uint64_t a, std::uint64_t b) {
  // The smaller value is taken from the larger because an unsigned difference would otherwise
  // wrap. The allowance is 256 MiB or 5% of the larger value, whichever is more: 100 GiB allows 5
  // GiB, while 1 GiB still allows 256 MiB.
  const std::uint64_t diff = a > b ? a - b : b - a;
  EXPECT_LE(diff, std::max<std::uint64_t>(256ull << 20, std::max(a, b) / 20)) << a << " vs " << b;
}

TEST(VolumeOf, ReportsTheFoldersFreeSpaceAndFileSystem) {
  jvr_test::TempDir dir;
  const auto volume = volume_of(dir.path());
  ASSERT_TRUE(volume.has_value());
  EXPECT_EQ(volume->file_system, findmnt_type(dir.path()));
  EXPECT_FALSE(volume->file_system.empty());
  expect_near(volume->free, statvfs_free(dir.path()));

  jvr_test::Child df("/usr/bin/df", {"-B1", "--output=avail", dir.path().string()});
  df.read_line();  // the heading
  const auto avail = df.read_line();
  ASSERT_TRUE(avail.has_value());
  expect_near(volume->free, std::stoull(*avail));
}

// The paths cover several missing levels, a file in place of a folder, a path below a file, and
// ".." after a missing folder. All must give the volume of the temporary folder.
TEST(VolumeOf, FallsBackToTheNearestExistingFolder) {
  jvr_test::TempDir dir;
  jvr_test::write_file(dir / "file.bin", "x");
  const auto expected = volume_of(dir.path());
  ASSERT_TRUE(expected.has_value());
  const std::vector<std::filesystem::path> paths = {
      dir / "not" / "made" / "yet",
      dir / "file.bin",
      dir / "file.bin" / "below-a-file",
      dir / "gone" / ".." / "sub",
  };
  for (const auto& path : paths) {
    SCOPED_TRACE(path.string());
    const auto volume = volume_of(path);
    ASSERT_TRUE(volume.has_value());
    EXPECT_EQ(volume->file_system, expected->file_system);
    expect_near(volume->free, expected->free);
  }
}

TEST(VolumeOf, TakesAnEmptyPathAsTheCurrentFolder) {
  jvr_test::TempDir dir;
  const auto old = std::filesystem::current_path();
  std::filesystem::current_path(dir.path());
  const auto empty = volume_of("");
  const auto relative = volume_of("not-there/file.bin");
  // The current folder belongs to the whole process. It is put back before the assertions, since a
  // failing one returns at once and would leave later tests in the temporary folder.
  std::filesystem::current_path(old);
  ASSERT_TRUE(empty.has_value());
  ASSERT_TRUE(relative.has_value());
  EXPECT_EQ(empty->file_system, findmnt_type(dir.path()));
  EXPECT_EQ(relative->file_system, empty->file_system);
}

// The mount point is the fifth field and the type follows the lone "-". The rows carry one, two or
// no optional fields before that "-", so it has to be searched for and cannot be found at a fixed
// position.
TEST(MountTable, TheLongestHoldingMountPointNamesTheType) {
  const std::string table =
      "22 1 8:1 / / rw,relatime shared:1 - ext4 /dev/sda1 rw\n"
      "30 22 0:25 / /mnt/a rw master:2 shared:3 - vfat /dev/sdb1 rw\n"
      "31 22 0:26 / /mnt/ab rw - exfat /dev/sdc1 rw\n"
      "32 22 0:27 / /mnt/my\\040disk rw - ntfs3 /dev/sdd1 rw\n"
      "33 22 0:28 / /srv rw - xfs /dev/sde1 rw\n"
      "34 22 0:29 / /srv rw - tmpfs tmpfs rw\n"
      "35 22 0:30 / /broken rw no-separator here\n";
  struct Case {
    std::string path;
    std::string type;
  };
  const std::vector<Case> cases = {
      {"/", "ext4"},
      {"/home/user/file", "ext4"},
      {"/mnt/a", "vfat"},
      {"/mnt/a/deep/file", "vfat"},
      {"/mnt/ab/file", "exfat"},       // whole names: /mnt/a does not hold /mnt/ab
      {"/mnt/abc", "ext4"},            // nor /mnt/abc
      {"/mnt/my disk/file", "ntfs3"},  // \040 in the table is a space
      {"/srv/data", "tmpfs"},          // stacked mounts: the last listed is on top
      {"/broken/file", "ext4"},        // a line without its "-" is skipped
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path);
    EXPECT_EQ(jvr_platform::mount_type(table, c.path), c.type);
  }
  // With no mount to hold the path, the type is empty.
  EXPECT_EQ(jvr_platform::mount_type("", "/x"), "");
}

}  // namespace
}  // namespace jvr_engine::disk

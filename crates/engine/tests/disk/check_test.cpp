/*
 * Checks whether a file of a given size is accepted on a volume, using made-up volumes so that no
 * real disk is touched. Each row gives a file system name, the free bytes and the size, and
 * expects either success or the exact error with its numbers.
 */
#include "jvr_engine/disk/check.hpp"

#include <gtest/gtest.h>

#include <limits>
#include <optional>
#include <string>
#include <vector>

#include "jvr_engine/failure/error.hpp"

namespace jvr_engine::disk {
namespace {

using failure::Error;

constexpr std::uint64_t kMiB = 1'048'576;
constexpr std::uint64_t kMax = std::numeric_limits<std::uint64_t>::max();
constexpr std::uint64_t kPlenty = 1ull << 50;

// Two rules apply in order. A FAT volume refuses 4,294,967,296 bytes but takes one byte less, and
// this is tested before space, so a full FAT drive still reports the size limit. Then size plus
// kSpaceReserve must not exceed the free bytes; equality passes.
TEST(Check, RefusesFilesThatDoNotFit) {
  struct Case {
    std::string name;
    Volume volume;
    std::uint64_t size;
    std::optional<NoRoom> error;
  };
  // In the "sum saturates" row, kMax - 10 plus the reserve would wrap to a small number and seem
  // to fit. Held at kMax instead, it is refused with kMax - 1 free and passes with kMax.
  const std::vector<Case> cases = {
      {"fits", {"ext4", kPlenty}, 1024, std::nullopt},
      {"largest FAT32 file", {"FAT32", kPlenty}, 4'294'967'295, std::nullopt},
      {"4 GiB on FAT32",
       {"FAT32", kPlenty},
       4'294'967'296,
       Error::TooBigForDrive{4'294'967'296, "FAT32"}},
      {"any letter case", {"fat32", kPlenty}, kFatLimit, Error::TooBigForDrive{kFatLimit, "fat32"}},
      {"Vfat", {"Vfat", kPlenty}, kFatLimit, Error::TooBigForDrive{kFatLimit, "Vfat"}},
      {"FAT", {"FAT", kPlenty}, kFatLimit, Error::TooBigForDrive{kFatLimit, "FAT"}},
      {"msdos", {"msdos", kPlenty}, kFatLimit, Error::TooBigForDrive{kFatLimit, "msdos"}},
      {"exFAT has no limit", {"exFAT", kPlenty}, 1ull << 40, std::nullopt},
      {"NTFS has no limit", {"NTFS", kPlenty}, 1ull << 40, std::nullopt},
      {"FAT comes first", {"vfat", 0}, kFatLimit, Error::TooBigForDrive{kFatLimit, "vfat"}},
      {"small file on a full FAT", {"vfat", 0}, 1, Error::NoSpace{1, 0, kSpaceReserve}},
      {"reserve taken off first",
       {"ext4", 100 * kMiB},
       1024,
       Error::NoSpace{1024, 100 * kMiB, kSpaceReserve}},
      {"exactly size and reserve", {"ext4", 1024 + kSpaceReserve}, 1024, std::nullopt},
      {"one byte short",
       {"ext4", 1023 + kSpaceReserve},
       1024,
       Error::NoSpace{1024, 1023 + kSpaceReserve, kSpaceReserve}},
      {"unknown file system",
       {"", 10 * kMiB + kSpaceReserve},
       20 * kMiB,
       Error::NoSpace{20 * kMiB, 10 * kMiB + kSpaceReserve, kSpaceReserve}},
      {"sum saturates",
       {"ext4", kMax - 1},
       kMax - 10,
       Error::NoSpace{kMax - 10, kMax - 1, kSpaceReserve}},
      {"only the largest free passes", {"ext4", kMax}, kMax - 10, std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const auto result = check(c.volume, c.size);
    if (c.error) {
      // error() may be read only when there is no value, so this must end the test on failure.
      ASSERT_FALSE(result.has_value());
      EXPECT_EQ(result.error(), *c.error);
    } else {
      EXPECT_TRUE(result.has_value()) << Error::from(result.error()).text();
    }
  }
}

}  // namespace
}  // namespace jvr_engine::disk

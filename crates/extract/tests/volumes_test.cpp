/*
 * Checks how file names are read as archive volumes and how the volumes of a set are joined. The
 * first test passes bare names to volume_key and set_name, with no file on disk. The second writes
 * small volumes to a temporary directory, opens the set through one of them, and expects either
 * the first missing number or the joined bytes.
 */
#include "jvr_extract/volumes.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "jvr_test/temp_dir.hpp"

namespace jvr_extract::volumes {
namespace {

TEST(VolumeKey, ReadsEachNamingAndRefusesOthers) {
  struct Case {
    const char* name;
    std::optional<VolumeKey> key;
    std::optional<std::string> set;  // the archive name the set is filed by
  };
  // The .rar file is volume 1 of an old set, so r00 is 2 and r17 is 17 + 2 = 19. The set name gets
  // a lower-case .rar or .zip, except in numbered sets, which keep their own ending: disk.ZIP.012
  // gives disk.ZIP.
  const Case cases[] = {
      {"movie.part01.rar", VolumeKey{"movie", 1, Naming::Part}, "movie.rar"},
      {"Movie.PART12.RAR", VolumeKey{"Movie", 12, Naming::Part}, "Movie.rar"},
      {"set.rar", VolumeKey{"set", 1, Naming::OldRar}, "set.rar"},
      {"set.r00", VolumeKey{"set", 2, Naming::OldRar}, "set.rar"},
      {"Set.R17", VolumeKey{"Set", 19, Naming::OldRar}, "Set.rar"},
      {"disk.7z.001", VolumeKey{"disk", 1, Naming::Numbered}, "disk.7z"},
      {"disk.ZIP.012", VolumeKey{"disk", 12, Naming::Numbered}, "disk.ZIP"},
      {"span.z01", VolumeKey{"span", 1, Naming::InfoZip}, "span.zip"},
      {"Span.Z12", VolumeKey{"Span", 12, Naming::InfoZip}, "Span.zip"},
      {"big.z100", VolumeKey{"big", 100, Naming::InfoZip}, "big.zip"},
      {".rar", VolumeKey{"", 1, Naming::OldRar}, ".rar"},
      {"a.part.rar", VolumeKey{"a.part", 1, Naming::OldRar}, "a.part.rar"},  // no digits
      {"set.r0", std::nullopt},
      {"set.r000", std::nullopt},
      {"disk.7z.01", std::nullopt},
      {"disk.tar.001", std::nullopt},
      {"span.z00", std::nullopt},
      {"span.z1", std::nullopt},
      {"span.zx1", std::nullopt},
      {"archive.zip", std::nullopt},
      {"video.mp4", std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(volume_key(c.name), c.key);
    EXPECT_EQ(set_name(c.name), c.set);
  }
}

TEST(MultiFile, JoinsTheVolumesPresentAndNamesTheFirstGap) {
  struct Case {
    std::vector<int> present;
    int opened;          // the volume whose path is given
    std::string joined;  // empty: a volume is missing
    std::uint32_t missing = 0;
  };
  // Volume 12 lies ten past the missing 2 and still proves a gap; 13 lies eleven past it, so
  // volume 1 counts as the whole set.
  const Case cases[] = {
      {{1, 2, 3}, 1, "aaaabbbbcc"}, {{1, 2, 3}, 2, "aaaabbbbcc"}, {{1, 3}, 1, "", 2},
      {{1, 12}, 1, "", 2},          {{1, 13}, 1, "aaaa"},  // eleven numbers on, a file is no longer
                                                           // taken for a volume
  };
  const std::string content[] = {"", "aaaa", "bbbb", "cc"};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.present.back());
    jvr_test::TempDir dir;
    auto name = [&](int n) {
      std::string digits = std::to_string(n);
      return dir / ("x.zip." + std::string(3 - digits.size(), '0') + digits);
    };
    for (int n : c.present)
      jvr_test::write_file(name(n), n < 4 ? content[n] : "zz");
    auto file = MultiFile::open(name(c.opened));
    if (c.joined.empty()) {
      ASSERT_FALSE(file.has_value());
      EXPECT_EQ(std::get<Missing>(file.error()), Missing{c.missing});
      continue;
    }
    ASSERT_TRUE(file.has_value());
    EXPECT_EQ(file->total(), c.joined.size());
    // Reads stop at each volume's end and go on in the next.
    std::string read;
    std::vector<std::size_t> pieces;
    std::byte buffer[6];
    for (;;) {
      auto n = file->read(buffer);
      ASSERT_TRUE(n.has_value());
      if (*n == 0) break;
      pieces.push_back(*n);
      read.append(reinterpret_cast<const char*>(buffer), *n);
    }
    EXPECT_EQ(read, c.joined);
    // Holds because no volume is longer than the 6-byte buffer: 4, 4 and 2 bytes come in three
    // reads.
    EXPECT_EQ(pieces.size(), file->volume_count());
    // With ten bytes this lands on offset 7, the last byte of volume 2, so the read gives one
    // byte, not three; hence the comparison is cut to *tail.
    file->seek(-3, Whence::End);
    auto tail = file->read(buffer);
    ASSERT_TRUE(tail.has_value());
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(buffer), *tail),
              c.joined.substr(c.joined.size() - 3, *tail));
    // A position past the end is no error; the next read gives 0.
    file->seek(100, Whence::Current);
    EXPECT_EQ(*file->read(buffer), 0u);
  }
}

}  // namespace
}  // namespace jvr_extract::volumes

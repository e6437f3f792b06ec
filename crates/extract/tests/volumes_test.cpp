#include "jvr_extract/volumes.hpp"

#include <gtest/gtest.h>

namespace jvr_extract::volumes {
namespace {

TEST(VolumeKey, ReadsEachNamingAndRefusesOthers) {
  struct Case {
    const char* name;
    std::optional<VolumeKey> key;
  };
  const Case cases[] = {
      {"movie.part01.rar", VolumeKey{"movie", 1, Naming::Part}},
      {"Movie.PART12.RAR", VolumeKey{"Movie", 12, Naming::Part}},
      {"set.rar", VolumeKey{"set", 1, Naming::OldRar}},
      {"set.r00", VolumeKey{"set", 2, Naming::OldRar}},
      {"Set.R17", VolumeKey{"Set", 19, Naming::OldRar}},
      {"disk.7z.001", VolumeKey{"disk", 1, Naming::Numbered}},
      {"disk.ZIP.012", VolumeKey{"disk", 12, Naming::Numbered}},
      {".rar", VolumeKey{"", 1, Naming::OldRar}},
      {"a.part.rar", VolumeKey{"a.part", 1, Naming::OldRar}},  // no digits: a plain .rar
      {"set.r0", std::nullopt},
      {"set.r000", std::nullopt},
      {"disk.7z.01", std::nullopt},
      {"disk.tar.001", std::nullopt},
      {"archive.zip", std::nullopt},
      {"video.mp4", std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(volume_key(c.name), c.key);
  }
}

}  // namespace
}  // namespace jvr_extract::volumes

#include "jvr_torrent/renames.hpp"

#include <gtest/gtest.h>

#include "jvr_test/temp_dir.hpp"
#include "pack.hpp"

namespace rp = jvr_torrent::rename_plugin;

TEST(RenameMap, FileIsWrittenInItsOwnFormAndRemovedWhenEmpty) {
  jvr_test::TempDir dir;
  const auto session = dir.path() / "torrents" / "session";
  rp::save_disk_map(session, {{"aa", "Films/Movie 2024.mkv"}, {"bb", "Sub\\Movie \u00e9.mkv"}});
  EXPECT_EQ(torrent_test::read_string(session / "renames.json"),
            "{\n  \"aa\": \"Films/Movie 2024.mkv\",\n  \"bb\": \"Sub\\\\Movie \u00e9.mkv\"\n}");
  EXPECT_FALSE(std::filesystem::exists(session / "renames.json.tmp"));
  EXPECT_EQ(rp::load_disk_map(session),
            (rp::DiskMap{{"aa", "Films/Movie 2024.mkv"}, {"bb", "Sub\\Movie \u00e9.mkv"}}));

  rp::RenameMap map;
  map.load_into_memory(session);
  map.remove_renamed_file(session, " AA ");
  EXPECT_EQ(rp::load_disk_map(session), (rp::DiskMap{{"bb", "Sub\\Movie \u00e9.mkv"}}));
  map.remove_renamed_file(session, "bb");
  EXPECT_FALSE(std::filesystem::exists(session / "renames.json"));
  EXPECT_FALSE(map.get_renamed_file(session, "bb"));
}

TEST(RenameMap, UnsafeOrBrokenEntriesReadAsNothing) {
  jvr_test::TempDir dir;
  struct Case {
    const char* file;
    rp::DiskMap want;
  } const cases[] = {
      {R"({"a": "..\\x", "b": "C:\\x", " ": "y", "c": "ok/z", "c": "ok/w"})", {{"c", "ok/w"}}},
      {"[]", {}},
      {R"({"a": 5})", {}},
      {R"({"a": "x")", {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.file);
    torrent_test::write_text(dir.path() / "renames.json", c.file);
    EXPECT_EQ(rp::load_disk_map(dir.path()), c.want);
  }
}

TEST(RenameMap, LookUpsFallBackToTheFileAndKeyByLowerCaseHash) {
  jvr_test::TempDir dir;
  const std::string hash(40, 'a');
  rp::save_disk_map(dir.path(), {{hash, "New.mkv"}});
  rp::RenameMap map;
  std::vector<jvr_torrent::FileEntry> files = {{"Old.mkv", 3, false}, {".pad/1", 1, true}};
  map.apply_from_memory(hash, files);
  EXPECT_EQ(files[0].path, "Old.mkv");  // memory only: not loaded yet
  EXPECT_EQ(map.get_renamed_file(dir.path(), std::string(40, 'A')), "New.mkv");
  rp::save_disk_map(dir.path(), {{hash, "Sub\\New.mkv"}});
  EXPECT_EQ(map.get_renamed_file(dir.path(), hash), "New.mkv");  // memory first
  rp::RenameMap fresh;
  EXPECT_EQ(fresh.get_renamed_file(dir.path(), hash), "Sub/New.mkv");
  map.apply_from_memory(hash, files);
  EXPECT_EQ(files[0].path, "New.mkv");
  EXPECT_EQ(files[1].path, ".pad/1");
}

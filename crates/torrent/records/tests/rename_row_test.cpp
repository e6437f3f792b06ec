/*
 * Tests the name a rename row builds from its fields and the first problem reported for it. Rows
 * set only the fields a case needs and leave the others at their defaults; designated initializers
 * must keep the order in which the fields are declared.
 */
#include "skerrydownloadmanager/torrent_rename/rename_row.hpp"

#include <gtest/gtest.h>

#include "jvr_torrent/names.hpp"

using skerrydownloadmanager::torrent_rename::TorrentRenamePlugin;
namespace names = jvr_torrent::names;

// Only the stem has a fallback. A blank extension stays blank even when own_ext is "mkv", so " a "
// gives "a". Trimming leaves inner spaces alone, as in "b c".
TEST(RenameRow, CandidateTakesTheTorrentsOwnStemForABlankField) {
  struct Case {
    TorrentRenamePlugin row;
    std::string candidate;
  } const cases[] = {
      {{.stem = "a", .ext = "b c ", .own_stem = "x"}, "a.b c"},
      {{.stem = "  ", .ext = "b c ", .own_stem = "x"}, "x.b c"},
      {{.stem = " a ", .ext = " ", .own_stem = "x", .own_ext = "mkv"}, "a"},
      {{.stem = "", .ext = "iso", .own_stem = "x", .whole = true}, "x"},
      {{.stem = " Album ", .ext = "iso", .own_stem = "x", .whole = true}, "Album"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.candidate);
    EXPECT_EQ(c.row.raw_candidate(), c.candidate);
  }
}

// The path in the error tells which step found it: "tx?" is one field, "CON.txt" the joined name
// and "../a.mkv" the name below its parent. In "device as a whole" the typed "ok" replaces
// own_stem, so "CON" is never judged.
TEST(RenameRow, FirstProblemOfTheFieldsTheNameAndItsFolder) {
  struct Case {
    const char* label;
    TorrentRenamePlugin row;
    std::optional<jvr_torrent::TorrentError::UnsafeName> problem;
  } const cases[] = {
      {"stem ending in a dot",
       {.stem = "name.", .own_stem = "x"},
       {{"name.", names::kTrailingDot}}},
      {"extension with a question mark",
       {.stem = "a", .ext = "tx?", .own_stem = "x"},
       {{"tx?", names::kWindowsChar}}},
      {"device as a whole", {.stem = "ok", .ext = "", .own_stem = "CON"}, std::nullopt},
      {"device stem with extension",
       {.stem = "", .ext = "txt", .own_stem = "CON"},
       {{"CON.txt", names::kDevice}}},
      {"whole name takes no extension",
       {.stem = "Album", .ext = "a?b", .whole = true},
       std::nullopt},
      {"whole name with a colon", {.stem = "a:/b", .whole = true}, {{"a:/b", names::kWindowsChar}}},
      {"safe in its folder", {.stem = "a", .ext = "mkv", .parent = "Sub\\Dir"}, std::nullopt},
      {"folder that climbs",
       {.stem = "a", .ext = "mkv", .parent = ".."},
       {{"../a.mkv", names::kEmptyOrDots}}},
      {"folder with an unsafe part",
       {.stem = "a", .ext = "mkv", .parent = "Sub/PRN/"},
       {{"Sub/PRN/a.mkv", names::kDevice}}},
      {"all blank", {}, std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    const auto got = c.row.candidate_unsafe();
    if (!c.problem) {
      // The streamed message is evaluated only on failure, so an empty result is not dereferenced.
      EXPECT_FALSE(got) << got->debug();
      continue;
    }
    ASSERT_TRUE(got);
    EXPECT_EQ(*got, jvr_torrent::TorrentError{*c.problem}) << got->debug();
  }
}

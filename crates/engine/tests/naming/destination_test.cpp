/*
 * Checks how a download gets a name that nobody else holds, against real temporary folders and the
 * process's own reservations. unique_path and claim count up from the wished name until one is
 * free, stem_place compares whole stems instead of full names, and Stems does so for a batch of
 * picks. Reservations last as long as their objects, so the tests keep them in named variables or
 * lists while a search runs.
 */
#include "jvr_engine/naming/destination.hpp"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <set>
#include <thread>
#include <vector>

#include "jvr_engine/naming/limits.hpp"
#include "jvr_test/temp_dir.hpp"

namespace {

namespace fs = std::filesystem;
using jvr_engine::naming::claim;
using jvr_engine::naming::is_reserved;
using jvr_engine::naming::part_path;
using jvr_engine::naming::PlaceError;
using jvr_engine::naming::reserve;
using jvr_engine::naming::stem_place;
using jvr_engine::naming::Stems;
using jvr_engine::naming::unique_path;
using jvr_test::TempDir;
using jvr_test::write_file;

TEST(Destination, PartFileAppendsToTheWholeName) {
  EXPECT_EQ(part_path("/d/report.pdf"), fs::path("/d/report.pdf.jvr.part"));
}

// A part file blocks the name only together with its .jvr.json file; alone it leaves the name
// free. The number goes before the last extension, and a name with only a leading dot counts as
// having none.
TEST(Destination, UniquePathNumbersPastFilesPartFilesAndReservations) {
  struct Case {
    const char* name;
    std::vector<std::string> files;     // in the folder
    std::vector<std::string> reserved;  // held by running downloads
    const char* want;
  };
  const Case cases[] = {
      {"video.mp4", {}, {}, "video.mp4"},
      {"video.mp4", {"video.mp4"}, {}, "video (1).mp4"},
      {"video.mp4", {"video.mp4.jvr.part", "video.mp4.jvr.json"}, {}, "video (1).mp4"},
      {"video.mp4", {"video.mp4.jvr.part"}, {}, "video.mp4"},  // an orphan no run holds
      {"video.mp4", {"video.mp4"}, {"video (1).mp4"}, "video (2).mp4"},
      {"video.mp4", {}, {"video.mp4"}, "video (1).mp4"},
      {"README", {"README"}, {}, "README (1)"},
      {".bashrc", {".bashrc"}, {}, ".bashrc (1)"},
      {"archive.tar.gz", {"archive.tar.gz"}, {}, "archive.tar (1).gz"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.want);
    TempDir dir;
    for (const auto& file : c.files)
      write_file(dir / file, "x");
    // Keeps the reservations alive during the search; as temporaries they would be released before
    // it starts.
    std::vector<jvr_engine::naming::Reservation> held;
    for (const auto& name : c.reserved)
      held.push_back(*reserve(dir / name));
    auto got = unique_path(dir.path(), c.name);
    ASSERT_TRUE(got);
    EXPECT_EQ(*got, dir / c.want);
  }
}

TEST(Destination, FoldersAndDanglingLinksTakeTheName) {
  TempDir dir;
  fs::create_directory(dir / "a.bin");
  // The link's target does not exist, so a check that follows links would call this name free.
  fs::create_symlink(dir / "nowhere", dir / "a (1).bin");
  EXPECT_EQ(*unique_path(dir.path(), "a.bin"), dir / "a (2).bin");
}

// As written, the name has 244 bytes and 253 with the 9-byte .jvr.part. Adding " (1)" would make
// 257, past the 255 bytes a Linux file name may have, so the stem must give way while the
// extension stays.
TEST(Destination, NumberedNamesLeaveRoomForThePartSuffix) {
  TempDir dir;
  std::string name(240, 'x');
  name += ".mp4";
  auto first = unique_path(dir.path(), name);
  ASSERT_TRUE(first);
  // Takes the first name, which forces the second search to number.
  write_file(*first, "x");
  auto second = unique_path(dir.path(), name);
  ASSERT_TRUE(second);
  for (const fs::path& path : {*first, *second}) {
    SCOPED_TRACE(path.filename().string());
    EXPECT_LE(part_path(path).filename().string().size(), jvr_engine::naming::kNameLimit);
    EXPECT_EQ(path.extension(), ".mp4");
  }
  EXPECT_TRUE(second->filename().string().ends_with(" (1).mp4"));
  // The part file can really be created.
  int fd = ::open(part_path(*second).c_str(), O_CREAT | O_EXCL | O_WRONLY, 0600);
  EXPECT_GE(fd, 0);
  if (fd >= 0) ::close(fd);
}

TEST(Destination, TheNumberedSearchIsBounded) {
  TempDir dir;
  std::vector<jvr_engine::naming::Reservation> held;
  held.push_back(*reserve(dir / "f.txt"));
  // Fills the plain name and every number up to the bound with reservations alone; no file is
  // written.
  for (std::uint32_t n = 1; n <= jvr_engine::naming::kMaxNumbered; ++n) {
    held.push_back(*reserve(dir / ("f (" + std::to_string(n) + ").txt")));
  }
  auto got = unique_path(dir.path(), "f.txt");
  ASSERT_FALSE(got);
  EXPECT_EQ(got.error(), PlaceError::NoFreeName);
  EXPECT_FALSE(claim(dir.path(), "f.txt"));
  EXPECT_FALSE(stem_place(dir.path(), "f.txt", nullptr));
  // Frees the name reserved last, the one with the highest number, which shows that the bound
  // itself is still tried.
  held.pop_back();
  EXPECT_EQ(*unique_path(dir.path(), "f.txt"), dir / "f (10000).txt");
}

TEST(Destination, AReservationHoldsItsPathUntilDropped) {
  TempDir dir;
  auto first = reserve(dir / "a.bin");
  ASSERT_TRUE(first);
  EXPECT_TRUE(is_reserved(dir / "a.bin"));
  EXPECT_FALSE(reserve(dir / "a.bin"));
  // Ownership moves with the object, so destroying the source must not free the path; only the end
  // of the last holder does.
  auto moved = std::move(*first);
  first.reset();
  EXPECT_TRUE(is_reserved(dir / "a.bin"));  // a moved-from reservation releases nothing
  { auto gone = std::move(moved); }
  EXPECT_FALSE(is_reserved(dir / "a.bin"));
  EXPECT_TRUE(reserve(dir / "a.bin"));
}

TEST(Destination, DownloadsClaimingAtOnceNeverShareAName) {
  TempDir dir;
  // The plain name is taken on disk, so each claim has to search for a number.
  write_file(dir / "song.mp3", "x");
  constexpr int kThreads = 16;
  constexpr int kRounds = 20;
  // Every claim is kept until all threads are done: a released name may be claimed again.
  std::vector<std::vector<jvr_engine::naming::Claim>> kept(kThreads);
  {
    // Leaving this block joins the threads, so the lists are complete before they are read. Each
    // thread appends only to its own list, which is why no lock is needed.
    std::vector<std::jthread> threads;
    for (int t = 0; t < kThreads; ++t) {
      threads.emplace_back([&, t] {
        for (int r = 0; r < kRounds; ++r) {
          auto got = claim(dir.path(), "song.mp3");
          ASSERT_TRUE(got);
          kept[t].push_back(std::move(*got));
        }
      });
    }
  }
  std::set<fs::path> all;
  for (const auto& list : kept) {
    for (const auto& held : list)
      all.insert(held.path);
  }
  // 16 threads with 20 claims each must give 320 different paths; one shared name would make the
  // set smaller.
  EXPECT_EQ(all.size(), static_cast<std::size_t>(kThreads * kRounds));
  EXPECT_FALSE(all.contains(dir / "song.mp3"));
  for (const fs::path& path : all)
    EXPECT_TRUE(is_reserved(path));
  kept.clear();
  for (const fs::path& path : all)
    EXPECT_FALSE(is_reserved(path));
}

// Letter case does not matter for stems: CLIP blocks clip. A stem is also taken by an entry that
// continues it with a dot, but not by one that continues it with other letters.
TEST(Destination, StemPlacementSkipsStemsTheFolderOrTheCallerHolds) {
  struct Case {
    const char* title;
    std::vector<std::string> files;
    std::vector<std::string> refused;  // stems the caller's test turns down
    const char* want;
  };
  const Case cases[] = {
      {"a file starting with the stem and a dot", {"Clip.f137.mp4"}, {}, "clip (1).mp4"},
      {"an entry equal to the stem", {"CLIP"}, {}, "clip (1).mp4"},
      {"a longer word is no clash", {"clipboard.txt"}, {}, "clip.mp4"},
      {"the caller refuses", {}, {"clip", "clip (1)"}, "clip (2).mp4"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.title);
    TempDir dir;
    for (const auto& file : c.files)
      write_file(dir / file, "x");
    // Called with a candidate stem, number included: refusing "clip" and "clip (1)" leads to "clip
    // (2)".
    jvr_engine::naming::AcceptStem accept = [&](std::string_view stem) {
      return std::ranges::find(c.refused, std::string(stem)) == c.refused.end();
    };
    auto got = stem_place(dir.path(), "clip.mp4", accept);
    ASSERT_TRUE(got);
    EXPECT_EQ(*got, dir / c.want);
  }
  TempDir dir;
  auto held = reserve(dir / "missing" / "clip.mp4");
  // The folder need not exist, and a null test refuses nothing; the reservation alone makes it
  // number.
  EXPECT_EQ(*stem_place(dir / "missing", "clip.mp4", nullptr), dir / "missing" / "clip (1).mp4");
}

TEST(Destination, StemsTakeEachPickWithinTheBatch) {
  TempDir dir;
  Stems stems(dir.path(), {});
  EXPECT_EQ(*stems.pick("Song.mp3"), dir / "Song.mp3");
  EXPECT_EQ(*stems.pick("Song.mp3"), dir / "Song (1).mp3");

  Stems with_extra(dir.path(), {"song"});
  // Picks belong to their Stems object: this number comes from the extra stem "song", not from the
  // picks made above.
  EXPECT_EQ(*with_extra.pick("Song.mp3"), dir / "Song (1).mp3");

  // Numbering goes on from the last pick of the stem, in any letter case, past taken numbers.
  Stems numbered(dir.path(), {"song (2)"});
  EXPECT_EQ(*numbered.pick("Song.mp3"), dir / "Song.mp3");
  EXPECT_EQ(*numbered.pick("Song.mp3"), dir / "Song (1).mp3");
  // Number 2 is held by the extra stem, so the third pick gets 3 and keeps its own spelling.
  EXPECT_EQ(*numbered.pick("song.MP3"), dir / "song (3).MP3");
  // "Song (1)" was already handed out as a stem, so it is numbered in turn.
  EXPECT_EQ(*numbered.pick("Song (1).mp3"), dir / "Song (1) (1).mp3");

  write_file(dir / "clip.f137.mp4", "x");
  Stems from_folder(dir.path(), {});
  // A different extension does not help, as the stem clip.f137 is already in the folder.
  EXPECT_EQ(*from_folder.pick("clip.f137.webm"), dir / "clip.f137 (1).webm");
}

}  // namespace

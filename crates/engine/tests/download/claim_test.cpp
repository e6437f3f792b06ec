#include "download/run/claim.hpp"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "jvr_test/temp_dir.hpp"

namespace jvr_engine::download {
namespace {

namespace fs = std::filesystem;
using jvr_test::TempDir;
using jvr_test::write_file;

TEST(ClaimFree, TakesTheFirstFreeNameAndCreatesItsPartFileEmpty) {
  struct Case {
    const char* name;
    std::vector<std::string> files;     // already in the folder
    std::vector<std::string> reserved;  // held by another download of this process
    std::string want;
  };
  const Case cases[] = {
      {"free", {}, {}, "report.pdf"},
      {"file there", {"report.pdf"}, {}, "report (1).pdf"},
      {"paused download there",
       {"report.pdf.jvr.part", "report.pdf.jvr.json"},
       {},
       "report (1).pdf"},
      // Left by a run killed before its first state save: taken back, emptied.
      {"orphan part file there", {"report.pdf.jvr.part"}, {}, "report.pdf"},
      {"reserved", {}, {"report.pdf"}, "report (1).pdf"},
      {"all three",
       {"report.pdf", "report (1).pdf.jvr.part", "report (1).pdf.jvr.json"},
       {"report (2).pdf"},
       "report (3).pdf"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    for (const auto& file : c.files)
      write_file(dir / file, "old");
    std::vector<naming::Reservation> held;
    for (const auto& name : c.reserved)
      held.push_back(*naming::reserve(dir / name));

    auto claimed = claim_free(*disk::real_files(), dir.path(), "report.pdf");
    ASSERT_TRUE(claimed) << claimed.error().text();
    EXPECT_EQ(claimed->path, dir / c.want);
    EXPECT_EQ(claimed->reservation.path(), claimed->path);
    EXPECT_TRUE(naming::is_reserved(claimed->path));
    EXPECT_FALSE(fs::exists(claimed->path));
    const fs::path part = naming::part_path(claimed->path);
    ASSERT_TRUE(fs::is_regular_file(part));
    EXPECT_EQ(fs::file_size(part), 0u);
    EXPECT_EQ(fs::status(part).permissions() & fs::perms::owner_all,
              fs::perms::owner_read | fs::perms::owner_write);

    // Open for reading and writing.
    ASSERT_EQ(::pwrite(claimed->part->get(), "abc", 3, 0), 3);
    char back[3] = {};
    ASSERT_EQ(::pread(claimed->part->get(), back, 3, 0), 3);
    EXPECT_EQ(std::string(back, 3), "abc");
  }
}

TEST(ClaimFree, ReleasesTheNameWithTheClaim) {
  TempDir dir;
  fs::path path;
  {
    auto claimed = claim_free(*disk::real_files(), dir.path(), "a.bin");
    ASSERT_TRUE(claimed);
    path = claimed->path;
  }
  EXPECT_FALSE(naming::is_reserved(path));
  // Its part file is still there, but no state names it and no run holds it.
  auto next = claim_free(*disk::real_files(), dir.path(), "a.bin");
  ASSERT_TRUE(next);
  EXPECT_EQ(next->path, dir / "a.bin");
  // While a run holds it, even one without a state yet, the next claim moves on.
  auto third = claim_free(*disk::real_files(), dir.path(), "a.bin");
  ASSERT_TRUE(third);
  EXPECT_EQ(third->path, dir / "a (1).bin");
}

// Paused downloads already there are skipped over, however many there are.
TEST(ClaimFree, ManyPartFilesThereOnlyPushTheNumberOn) {
  TempDir dir;
  write_file(dir / "a.bin.jvr.part", "");
  write_file(dir / "a.bin.jvr.json", "");
  for (int n = 1; n < 150; ++n) {
    write_file(dir / ("a (" + std::to_string(n) + ").bin.jvr.part"), "");
    write_file(dir / ("a (" + std::to_string(n) + ").bin.jvr.json"), "");
  }
  auto claimed = claim_free(*disk::real_files(), dir.path(), "a.bin");
  ASSERT_TRUE(claimed) << claimed.error().text();
  EXPECT_EQ(claimed->path, dir / "a (150).bin");
}

TEST(ClaimFree, AFolderWithoutRoomEndsWithAnIoError) {
  TempDir dir;
  write_file(dir / "plain", "a file, not a folder");
  fs::create_directory(dir / "locked");
  fs::permissions(dir / "locked", fs::perms::owner_read | fs::perms::owner_exec);
  // Root writes into read-only folders anyway.
  const bool root = ::geteuid() == 0;
  struct Case {
    const char* name;
    fs::path folder;
    std::optional<int> os_code;  // none: the name search itself gave up
  };
  const std::vector<Case> cases = {
      {"missing folder", dir / "gone", ENOENT},
      {"not a folder", dir / "plain", std::nullopt},
      {"read-only folder", dir / "locked", EACCES},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    if (root && c.os_code == EACCES) continue;
    auto claimed = claim_free(*disk::real_files(), c.folder, "a.bin");
    ASSERT_FALSE(claimed);
    const auto* io = claimed.error().get_if<Error::Io>();
    ASSERT_NE(io, nullptr) << claimed.error().text();
    ASSERT_NE(io->error, nullptr);
    if (c.os_code) {
      EXPECT_EQ(io->error->os_code(), *c.os_code);
    } else {
      EXPECT_EQ(io->error->message, naming::message(naming::PlaceError::NoFreeName));
    }
  }
  fs::permissions(dir / "locked", fs::perms::owner_all);
}

}  // namespace
}  // namespace jvr_engine::download

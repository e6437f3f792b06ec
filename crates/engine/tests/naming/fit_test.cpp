/*
 * Checks how names are shortened to fit the folder they go into, under a short path limit or the
 * long one. fit_name clamps a whole name, fit_stem shortens only the part before the extension,
 * and stem_fits just answers yes or no; Limits does the counting, in bytes or UTF-16 units. Which
 * limit applies depends on a process-wide flag, so it must be set before each call. Most folders
 * here are only strings of a given length; the last test builds a real one.
 */
#include "jvr_engine/naming/fit.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>

#include "jvr_engine/naming/limits.hpp"
#include "jvr_engine/naming/sanitize.hpp"
#include "jvr_test/temp_dir.hpp"
#include "naming/repeat.hpp"

namespace {

namespace fs = std::filesystem;
using jvr_engine::naming::fit_name;
using jvr_engine::naming::fit_stem;
using jvr_engine::naming::fitted;
using jvr_engine::naming::Limits;
using jvr_engine::naming::stem_fits;

using naming_test::repeat;

// An absolute folder of exactly n bytes.
std::string folder_of(std::size_t n) {
  // n must be at least 1: the slash takes one byte, and n - 1 would wrap at zero.
  return "/" + std::string(n - 1, 'f');
}

// The flag is process-wide: each test sets what it needs and puts it back.
class NamingFit : public ::testing::Test {
 protected:
  // Runs after a failed assertion too, so a failing test does not leave its setting to the next
  // one.
  void TearDown() override { jvr_engine::naming::set_long_paths(saved_); }
  void long_paths(bool on) { jvr_engine::naming::set_long_paths(on); }

 private:
  // Read when the fixture is built, before the test body can change the flag.
  bool saved_ = jvr_engine::naming::LONG_PATHS.load();
};

// With short paths the room is 243 bytes less the folder, and under 20 there is no name at all: a
// folder of 223 leaves 20, one of 224 leaves 19. With long paths the name is held to 230 bytes
// here.
TEST_F(NamingFit, FitNameClampsToTheRoomTheFolderLeaves) {
  struct Case {
    std::string folder;
    bool long_paths;
    std::string name;
    std::optional<std::string> expected;
  } cases[] = {
      {folder_of(240), false, "report.pdf", std::nullopt},  // room 3
      {folder_of(243), false, "report.pdf", std::nullopt},  // room 0
      {folder_of(300), false, "report.pdf", std::nullopt},  // past the limit
      {folder_of(224), false, "report.pdf", std::nullopt},  // room 19
      {folder_of(223), false, repeat("x", 30) + ".mp4", repeat("x", 16) + ".mp4"},  // room 20
      {folder_of(200), false, repeat("x", 100) + ".mp4", repeat("x", 39) + ".mp4"},
      {"/" + repeat("\u00E4", 100), false, repeat("x", 100), repeat("x", 42)},  // 201 bytes
      {folder_of(200), true, repeat("x", 296) + ".mp4", repeat("x", 226) + ".mp4"},
      {folder_of(200), false, "short.txt", "short.txt"},
      {folder_of(200), false, "name. . ", "name"},
      {folder_of(200), false, "e" + repeat("\u0301", 30), std::nullopt},  // no cluster fits
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.folder.size()) + (c.long_paths ? " long " : " short ") + c.name);
    long_paths(c.long_paths);
    EXPECT_EQ(fit_name(c.folder, c.name), c.expected);
    // fitted never comes back empty: where fit_name gives up, it returns the name unchanged.
    EXPECT_EQ(fitted(c.folder, c.name), c.expected.value_or(c.name));
  }
}

// The room counts for the stem alone, so a 40-byte extension is kept whole. A folder of 165, a
// slash and a stem of 20 leave 73 bytes up to 259, six more than stem_fits asks for. If not even
// one cluster fits, the stem becomes "download".
TEST_F(NamingFit, FitStemShortensOnlyTheStem) {
  struct Case {
    std::size_t folder;
    bool long_paths;
    std::string name;
    std::optional<std::string> expected;
  } cases[] = {
      {165, false, repeat("v", 30) + ".mp4", repeat("v", 20) + ".mp4"},  // room 20
      {166, false, repeat("v", 30) + ".mp4", std::nullopt},              // room 19
      {100, false, "short.mp4", "short.mp4"},
      {165, false, repeat("v", 30) + "." + repeat("e", 40),
       repeat("v", 20) + "." + repeat("e", 40)},
      {165, false, repeat("\U0001F1EB\U0001F1EE", 3) + ".mp4",
       "\U0001F1EB\U0001F1EE\U0001F1EB\U0001F1EE.mp4"},
      {165, false, "e" + repeat("\u0301", 20) + ".mp4", "download.mp4"},
      {200, true, repeat("v", 300) + ".mp4", repeat("v", 182) + ".mp4"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.folder) + (c.long_paths ? " long " : " short ") + c.name);
    long_paths(c.long_paths);
    EXPECT_EQ(fit_stem(folder_of(c.folder), c.name), c.expected);
  }
}

// The short limit counts the folder; the long cases are bound by the 255 bytes of a single name.
// Length is in bytes, so 94 two-byte letters make 188 and still fit.
TEST_F(NamingFit, StemFitsKeeps67BytesToSpare) {
  struct Case {
    std::size_t folder;
    bool long_paths;
    std::string name;
    bool fits;
  } cases[] = {
      {100, false, repeat("s", 91), true},  // 100 + 1 + 91 + 67 = 259
      {100, false, repeat("s", 92), false},
      {100, true, repeat("s", 188), true},  // 188 + 67 = 255
      {100, true, repeat("s", 189), false},
      {100, true, repeat("\u00E4", 94), true},
      {100, true, repeat("\u00E4", 95), false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.folder) + (c.long_paths ? " long " : " short ") + c.name);
    long_paths(c.long_paths);
    EXPECT_EQ(stem_fits(folder_of(c.folder), c.name), c.fits);
  }
}

TEST(NamingLimits, CountsBytesOrUtf16Units) {
  // The literal with the bad bytes is split before its b, because a hex escape would take that
  // letter as another digit.
  struct Case {
    std::string path;
    std::size_t bytes;
    std::size_t units;
  } cases[] = {
      {"/tmp/\u65E5\u672C", 11, 7},
      {"/\U0001F600", 5, 3},
      {"/a\xFF\xFE"
       "b",
       5, 5},               // each bad byte is one replaced sequence
      {"a\xE2\x82", 3, 2},  // a cut-off sequence is one
      {"", 0, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path);
    // The first argument picks the unit: true counts bytes, false UTF-16 units, where a character
    // beyond U+FFFF counts as two.
    EXPECT_EQ(Limits::of(true, c.path), c.bytes);
    EXPECT_EQ(Limits::of(false, c.path), c.units);
  }
}

// The reserve is added to both the last name and the whole path, and each sum may equal its limit.
// For /d/abcdefgh/.. with reserve 6 the path gives 14 + 6 = 20 and passes, so it is the name rule
// that refuses.
TEST(NamingLimits, FitTestsTheLastNameAndTheWholePath) {
  const Limits bytes{.path = 20, .name = 5, .bytes = true};
  const Limits units{.path = 20, .name = 5, .bytes = false};
  struct Case {
    Limits limits;
    std::string path;
    std::size_t reserve;
    bool fits;
  } cases[] = {
      {bytes, "/dir/abcde", 0, true},
      {bytes, "/dir/abcde", 1, false},
      {bytes, "/dir/abcde/", 1, false},     // a trailing slash still names abcde
      {bytes, "/d/abcdefgh/..", 5, true},   // no last name: only the path counts
      {bytes, "/d/abcdefgh/..", 6, false},  // name 0 + 6 > 5
      {bytes, "/abcdefghijklmnop/abc", 0, false},
      {bytes, "/d/\u65E5\u672C", 0, false},                    // 6 bytes
      {units, "/d/\u65E5\u672C", 3, true},                     // 2 units
      {units, "/d/\U0001F600\U0001F600\U0001F600", 0, false},  // 6 units
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path + " reserve " + std::to_string(c.reserve));
    EXPECT_EQ(c.limits.fit(c.path, c.reserve), c.fits);
  }
}

TEST(NamingLimits, DefaultsAreTheLinuxLimits) {
  const Limits limits;
  // 4095 is Linux's path limit of 4096 without the closing NUL.
  EXPECT_EQ(limits, (Limits{.path = 4095, .name = 255, .bytes = true}));
}

// The tightest room fit_name allows still leaves space for the separator, the part-file
// suffix and the NUL: the part file can be created for real.
TEST_F(NamingFit, TheFittedPartFileCanBeCreatedInTheDeepestFolder) {
  // Needed because a folder this deep is past the short limit, where fit_name gives nothing.
  long_paths(true);
  jvr_test::TempDir dir;
  const std::size_t room = 20;
  // Leaves exactly the smallest room that still yields a name.
  const std::size_t wanted = jvr_engine::naming::kLongPathLimit - 16 - room;
  fs::path folder = dir.path();
  while (folder.native().size() < wanted) {
    std::size_t left = wanted - folder.native().size();  // bytes still to add, slash included
    // Counts the slash, so a folder name has at most 250 bytes and stays below the 255 allowed.
    std::size_t take = std::min<std::size_t>(left, 251);
    // With 252 bytes left, taking 251 would leave 1, too little for a slash and a letter; taking
    // 250 leaves 2.
    if (left - take == 1) --take;  // never leave a lone slash for the end
    folder /= std::string(take - 1, 'd');
  }
  // The later checks mean something only if the depth is met to the byte.
  ASSERT_EQ(folder.native().size(), wanted);
  fs::create_directories(folder);

  const std::string name = jvr_engine::naming::sanitize(repeat("\u65E5", 100) + ".mkv");
  const auto fit = fit_name(folder, name);
  ASSERT_TRUE(fit);
  // 20 bytes less 4 for .mkv leave 16, which hold five 3-byte characters; a sixth would need 18.
  EXPECT_EQ(*fit, repeat("\u65E5", 5) + ".mkv");
  EXPECT_NO_THROW(jvr_test::write_file(folder / (*fit + ".jvr.part"), "x"));
  EXPECT_NO_THROW(jvr_test::write_file(folder / (*fit + ".jvr.json"), "{}"));

  // One byte less of room and fit_name gives up rather than exceed the limit.
  EXPECT_FALSE(fit_name(folder / "d", name));
}

}  // namespace

/*
 * Runs sanitize and is_windows_reserved over tables of names: reserved device names, refused and
 * invisible characters, trimming, path parts and long names. Most tables go through expect_clean,
 * which compares one input with its expected result. Two tests also create files under the cleaned
 * names in a temporary folder, so the file system itself confirms that a name stays in its folder
 * and is short enough.
 */
#include "jvr_engine/naming/sanitize.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "jvr_engine/naming/limits.hpp"
#include "jvr_test/temp_dir.hpp"
#include "naming/repeat.hpp"

namespace {

namespace fs = std::filesystem;
using jvr_engine::naming::is_windows_reserved;
using jvr_engine::naming::sanitize;

using naming_test::repeat;

struct CleanCase {
  std::string name;
  std::string expected;
};

// Uses EXPECT, so a mismatch is reported with its input and the caller's loop goes on to the next
// row.
void expect_clean(const CleanCase& c) {
  SCOPED_TRACE("name \"" + c.name + "\"");
  EXPECT_EQ(sanitize(c.name), c.expected);
}

TEST(NamingSanitize, PrefixesReservedDeviceNames) {
  // The underscore is added after trimming: " aux .txt" loses its leading space first, but keeps
  // the one before the dot. Names that merely begin like a device, such as "COM10" or "nul_file",
  // come back unchanged.
  const CleanCase cases[] = {
      {"CON", "_CON"},
      {"nul.txt", "_nul.txt"},
      {"COM1", "_COM1"},
      {"COM0", "_COM0"},
      {"LPT9", "_LPT9"},
      {"com\u00B9.log", "_com\u00B9.log"},
      {"Lpt\u00B2", "_Lpt\u00B2"},
      {"con.tar.gz", "_con.tar.gz"},
      {" aux .txt", "_aux .txt"},
      {"CONOUT$", "_CONOUT$"},
      {"prn..", "_prn"},  // reserved once the trailing dots are gone
      {"COM10", "COM10"},
      {"CONSOLE.txt", "CONSOLE.txt"},
      {"nul_file", "nul_file"},
      {"LPT", "LPT"},
      {"COM\u00BD", "COM\u00BD"},  // one half is no superscript digit
      {"xcon.txt", "xcon.txt"},
  };
  for (const auto& c : cases)
    expect_clean(c);
}

TEST(NamingSanitize, TellsReservedNamesByThePartBeforeTheFirstDot) {
  // Spaces and tabs around the part before the dot are ignored, but one inside it, as in "com 1",
  // makes it another name. Superscript three counts as a digit, superscript four does not. In
  // ".con" the part before the first dot is empty, so nothing is reserved.
  const struct {
    const char* name;
    bool reserved;
  } cases[] = {
      {"con", true},        {"Con.tar.gz", true}, {" aux \t.txt", true}, {"Lpt\u00B3", true},
      {"conin$.log", true}, {"COM10", false},     {"CONSOLE", false},    {"nul_file", false},
      {"", false},          {".con", false},      {"com 1", false},      {"LPT\u2074", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(is_windows_reserved(c.name), c.reserved);
  }
}

TEST(NamingSanitize, ReplacesRefusedAndControlCharactersAndDropsFormatOnes) {
  // A replaced character leaves one underscore, a dropped one leaves nothing, and each invalid
  // byte becomes its own U+FFFD. The explicit length 3 keeps the embedded NUL, where a plain
  // literal would end at it. The "\x01" literal is split because the following b would be read as
  // another hex digit.
  const CleanCase cases[] = {
      {"a<b>c:d|e?.txt", "a_b_c_d_e_.txt"},
      {"x\"y*z\\w/v", "x_y_z_w_v"},
      {"a\tb", "a_b"},
      {std::string("a\0b", 3), "a_b"},
      {"a\x01"
       "b\x7F",
       "a_b_"},
      {"a\u0085b\u009F", "a_b_"},
      {"evil\u202Etxt.exe", "eviltxt.exe"},  // right-to-left override
      {"\u2066name\u2069.txt", "name.txt"},  // isolates
      {"a\u200Bb\u200E\u200F", "ab"},        // zero-width space, direction marks
      {"\uFEFFbom.txt", "bom.txt"},
      {"soft\u00ADhyphen", "softhyphen"},
      {"\U000E0001tag\U000E0041", "tag"},
      {"\u061Carabic", "arabic"},
      {"\xFF\xFE.bin", "\uFFFD\uFFFD.bin"},  // bytes that are no UTF-8
      {"\t", "_"},
  };
  for (const auto& c : cases)
    expect_clean(c);
}

TEST(NamingSanitize, TrimsAndNeverGivesAnEmptyName) {
  // Spaces go from both ends, the ideographic and no-break ones included, while dots go only from
  // the end, so ".hidden" survives. A name with nothing left becomes "download".
  const CleanCase cases[] = {
      {"", "download"},
      {"   ", "download"},
      {"....", "download"},
      {" . . ", "download"},
      {"\u200B\u202E", "download"},
      {"\u3000name\u00A0", "name"},
      {" name . . ", "name"},
      {"archive.tar.", "archive.tar"},
      {".hidden", ".hidden"},
  };
  for (const auto& c : cases)
    expect_clean(c);
}

// Whatever arrives, the result is one plain name: created inside a folder, it lands there.
TEST(NamingSanitize, NamesCannotLeaveTheirFolder) {
  // Separators turn into underscores, so the dots beside them are ordinary characters and no
  // longer a parent folder. In the last row "../" shrinks to 4 bytes and 75 characters of 3 bytes
  // follow, 229 in all.
  const CleanCase cases[] = {
      {"..", "download"},
      {".", "download"},
      {"../x", ".._x"},
      {"/etc/passwd", "_etc_passwd"},
      {"a/../../b", "a_.._.._b"},
      {"..\\..\\boot.ini", ".._.._boot.ini"},
      {"/", "_"},
      {"./", "._"},
      {"~/.ssh/id_rsa", "~_.ssh_id_rsa"},
      {"\u202E../../x", ".._.._x"},
      {std::string("ok\0/../x", 8), "ok__.._x"},
      {"../" + repeat("\u65E5", 200), ".._" + repeat("\u65E5", 75)},
  };
  jvr_test::TempDir dir;
  for (const auto& c : cases) {
    expect_clean(c);
    const std::string clean = sanitize(c.name);
    SCOPED_TRACE(clean);
    // Stops the test before the write below if the name has more than one path component.
    ASSERT_EQ(std::distance(fs::path(clean).begin(), fs::path(clean).end()), 1);
    ASSERT_NO_THROW(jvr_test::write_file(dir / clean, "x"));
    // Both sides are made canonical, so a symbolic link on the way to the temporary folder causes
    // no mismatch.
    EXPECT_EQ(fs::canonical(dir / clean).parent_path(), fs::canonical(dir.path()));
  }
}

TEST(NamingSanitize, ShortensLongNamesInBytesKeepingTheExtension) {
  const std::string man = "\U0001F468", woman = "\U0001F469", girl = "\U0001F467",
                    boy = "\U0001F466", zwj = "\u200D";
  const std::string family = man + zwj + woman + zwj + girl + zwj + boy;
  // The cut falls between clusters, at 230 bytes or just under: 226 + 4 for ".mp4", 75 × 3 + 4 =
  // 229 for the second row, 25 × 9 = 225 for the 9-byte clusters. A reserved name gets its
  // underscore on top, so the last row is 231 bytes long.
  const CleanCase cases[] = {
      {repeat("x", 296) + ".mp4", repeat("x", 226) + ".mp4"},
      {repeat("\u65E5", 100) + ".txt", repeat("\u65E5", 75) + ".txt"},
      {repeat("\uD55C", 120), repeat("\uD55C", 76)},  // Hangul syllables, 3 bytes each
      {repeat("\u1112\u1161\u11AB", 40), repeat("\u1112\u1161\u11AB", 25)},  // 9-byte clusters
      {repeat("e\u0301\u0302", 60) + ".txt", repeat("e\u0301\u0302", 45) + ".txt"},
      // Joiners are format characters, so a family falls apart into four cut separately.
      {repeat(family, 20) + ".png", repeat(man + woman + girl + boy, 14) + ".png"},
      {"e" + repeat("\u0301", 200), "download"},  // one cluster larger than any name
      {"con." + repeat("x", 300), "_con." + repeat("x", 226)},
  };
  for (const auto& c : cases)
    expect_clean(c);
}

// A clean name leaves room for the part and state files beside the download.
TEST(NamingSanitize, LeavesRoomForTheDownloadSuffixes) {
  const std::string names[] = {
      repeat("\u65E5", 300) + ".mkv",
      repeat("\U0001F600", 100),
      "con." + repeat("\u00E9", 200),
      repeat("a", 1000),
  };
  jvr_test::TempDir dir;
  for (const auto& name : names) {
    const std::string clean = sanitize(name);
    SCOPED_TRACE(clean);
    // The rule itself, in bytes; the two writes below then try it with real suffixes.
    EXPECT_LE(clean.size() + jvr_engine::naming::kSuffixRoom, jvr_engine::naming::kNameLimit);
    EXPECT_NO_THROW(jvr_test::write_file(dir / (clean + ".jvr.part"), "x"));
    EXPECT_NO_THROW(jvr_test::write_file(dir / (clean + ".jvr.json"), "{}"));
  }
}

}  // namespace

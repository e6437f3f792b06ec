/*
 * Pins which names and paths are refused, and which reason wins when several apply. Each test
 * walks a table of inputs with the expected reason, where an empty optional means accepted. The
 * rules are tried at four levels: a single part, a torrent's file list, a relative path and a name
 * typed by itself. The two helpers reduce a result to plain values that a row can compare.
 */
#include "jvr_torrent/names.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <string_view>

namespace names = jvr_torrent::names;
using jvr_torrent::TorrentError;

namespace {

// Expects a refusal to hold UnsafeName, the one kind these helpers read.
std::optional<std::string_view> reason(const std::expected<void, TorrentError>& result) {
  if (result) return std::nullopt;
  return result.error().get_if<TorrentError::UnsafeName>()->why;
}

// The "(accepted)" marker keeps success apart from a refusal whose path is empty, as for a listed
// file without parts.
std::string reported(const std::expected<void, TorrentError>& result) {
  return result ? std::string("(accepted)")
                : result.error().get_if<TorrentError::UnsafeName>()->path;
}

}  // namespace

// Rows that break two rules fix the order of the checks: ".." also ends in a dot but reports
// kEmptyOrDots, while "..." reports kTrailingDot. Device names are compared without case, up to
// the first dot and without the spaces before it, so "CON .txt" is refused and " CON" passes. The
// digits 0 to 9 and superscript 1 to 3 complete COM or LPT; "COM10" and superscript 4 don't.
TEST(Names, EachPartGetsTheFirstReasonItBreaks) {
  // Control characters share the separator's reason: tab, U+007F and U+0085 all report kSeparator.
  struct Case {
    std::string_view part;
    std::optional<std::string_view> why;
  } const cases[] = {
      {"", names::kEmptyOrDots},
      {".", names::kEmptyOrDots},
      {"..", names::kEmptyOrDots},
      {"...", names::kTrailingDot},
      {"a/b", names::kSeparator},
      {"a\\b", names::kSeparator},
      {"tab\there", names::kSeparator},
      {"c1\u0085", names::kSeparator},
      {"del\x7f", names::kSeparator},
      // The separator is found before the colon that comes first.
      {"a:b\\c", names::kSeparator},
      {"Part:1.ext", names::kWindowsChar},
      {"a<b", names::kWindowsChar},
      {"a>b", names::kWindowsChar},
      {"say \"hi\"", names::kWindowsChar},
      {"a|b", names::kWindowsChar},
      {"why?", names::kWindowsChar},
      {"*.txt", names::kWindowsChar},
      {"a.", names::kTrailingDot},
      {"a ", names::kTrailingDot},
      {"CON", names::kDevice},
      {"con.txt", names::kDevice},
      {"CON .txt", names::kDevice},
      {"Nul.tar.gz", names::kDevice},
      {"nul.tar.gz", names::kDevice},
      {"PRN", names::kDevice},
      {"aux .zip", names::kDevice},
      {"CONIN$", names::kDevice},
      {"conout$.log", names::kDevice},
      {"COM1", names::kDevice},
      {"com0", names::kDevice},
      {"lpt0", names::kDevice},
      {"LPT9", names::kDevice},
      {"COM\u00b3", names::kDevice},
      {"COM\u00b2 .log", names::kDevice},
      {"LPT\u00b9.txt", names::kDevice},
      {"COM10", std::nullopt},
      {"COM", std::nullopt},
      {"COM\u2074", std::nullopt},
      {"CONSOLE", std::nullopt},
      {" CON", std::nullopt},
      {"con_x", std::nullopt},
      {"xcon", std::nullopt},
      {"CLOCK$", std::nullopt},
      {"Read.txt", std::nullopt},
      {".hidden", std::nullopt},
      {"\u00e9t\u00e9 \u2014 summer.mkv", std::nullopt},
  };
  for (const auto& c : cases) {
    // Names the row in a failure message, since the loop reports the same source line for each
    // row.
    SCOPED_TRACE(c.part);
    EXPECT_EQ(names::unsafe_part(c.part), c.why);
  }
}

// The error carries the later file in its own spelling: "docs/read.TXT", not "Docs/Read.txt".
// Sharing a folder is no clash, as "a/b" and "a/c" show. Entries flagged true are padding and skip
// both the clash check and the part check, so even one named "CON" passes.
TEST(Names, FileListsRefuseTheLaterOfTwoNamesEqualButForCase) {
  using names::Listed;
  struct Case {
    const char* label;
    std::vector<Listed> files;
    std::optional<std::string_view> why;
    std::string path;
  } const cases[] = {
      {"case clash",
       {{{"Docs", "Read.txt"}}, {{"docs", "read.TXT"}}},
       names::kCaseClash,
       "docs/read.TXT"},
      // Lower-casing is Unicode's, not ASCII's.
      {"non-ASCII clash",
       {{{"\u00c9T\u00c9"}}, {{"\u00e9t\u00e9"}}},
       names::kCaseClash,
       "\u00e9t\u00e9"},
      {"padding takes no part",
       {{{".pad", "0"}, true}, {{".pad", "0"}, true}, {{"a"}}},
       std::nullopt,
       "(accepted)"},
      {"unsafe padding is ignored", {{{"CON"}, true}, {{"a"}}}, std::nullopt, "(accepted)"},
      {"no parts", {{{}}}, names::kNoName, ""},
      {"first unsafe part", {{{"ok", "a.", "CON"}}}, names::kTrailingDot, "ok/a./CON"},
      {"distinct files", {{{"a", "b"}}, {{"a", "c"}}, {{"b"}}}, std::nullopt, "(accepted)"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    const auto result = names::check_for(c.files);
    EXPECT_EQ(reason(result), c.why);
    EXPECT_EQ(reported(result), c.path);
  }
}

// The reported path shows which stage refused it. A path with a root, a climb or an empty part
// comes back as written, while one refused for a part comes back joined with "/", so
// "Sub\Part:1.ext" is reported as "Sub/Part:1.ext". A drive prefix counts as a root: "C:Name" gets
// kEmptyOrDots, not the colon's kWindowsChar.
TEST(Names, RelativePathsAreRefusedWholeWhenTheyClimbOrHaveARoot) {
  struct Case {
    std::string_view path;
    std::optional<std::string_view> why;
    std::string reported;
  } const cases[] = {
      {"Sub\\Part:1.ext", names::kWindowsChar, "Sub/Part:1.ext"},
      {"C:Name", names::kEmptyOrDots, "C:Name"},
      {"C:\\Name", names::kEmptyOrDots, "C:\\Name"},
      {"\\Name", names::kEmptyOrDots, "\\Name"},
      {"/Name", names::kEmptyOrDots, "/Name"},
      {"\\\\server\\share\\x", names::kEmptyOrDots, "\\\\server\\share\\x"},
      {"..\\Name", names::kEmptyOrDots, "..\\Name"},
      {"a/../b", names::kEmptyOrDots, "a/../b"},
      {"./a", names::kEmptyOrDots, "./a"},
      // Dropped by the Windows reading, refused by the part rule.
      {"a/./b", names::kEmptyOrDots, "a/./b"},
      {"a//b", names::kEmptyOrDots, "a//b"},
      {"a/", names::kEmptyOrDots, "a/"},
      {"", names::kEmptyOrDots, ""},
      {"Films\\Movie 2024.mkv", std::nullopt, "(accepted)"},
      {"Films/CON/x", names::kDevice, "Films/CON/x"},
      {"x", std::nullopt, "(accepted)"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path);
    const auto result = jvr_torrent::check_relative_path(c.path);
    EXPECT_EQ(reason(result), c.why);
    EXPECT_EQ(reported(result), c.reported);
  }
}

// The same name can give a different reason with whole set: "a:/b" reports kSeparator without it
// and kWindowsChar with it. "a/b." likewise moves from kSeparator to kTrailingDot.
TEST(Names, AWholeNameNamesTheWindowsCharacterFirst) {
  struct Case {
    std::string_view name;
    bool whole;
    std::optional<std::string_view> why;
  } const cases[] = {
      {"a:/b", false, names::kSeparator},    {"a:/b", true, names::kWindowsChar},
      {"a:b\\c", true, names::kWindowsChar}, {"a/b.", false, names::kSeparator},
      {"a/b.", true, names::kTrailingDot},   {"name.", false, names::kTrailingDot},
      {"tx?", false, names::kWindowsChar},   {"CON", true, names::kDevice},
      {"Movie", true, std::nullopt},         {"Movie", false, std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.name) + (c.whole ? " whole" : ""));
    const auto result = jvr_torrent::check_single_name(c.name, c.whole);
    EXPECT_EQ(reason(result), c.why);
    // An accepted result reports the marker, not the name, so the name is compared only for a
    // refusal.
    if (!result) {
      EXPECT_EQ(reported(result), c.name);
    }
  }
}

/*
 * Checks the ASCII text helpers with tables of input and expected output. The recurring concern is
 * the limit of their reach: bytes next to the letter ranges, bytes above 0x7F and a no-break space
 * must come through untouched.
 */
#include "kiln_text/ascii.hpp"

#include <gtest/gtest.h>

#include <string>
#include <string_view>

namespace {

TEST(Ascii, case_changes_ascii_letters_only) {
  struct Case {
    std::string_view text;
    std::string_view lower;
    std::string_view upper;
  };
  const Case cases[] = {
      {"", "", ""},
      {"Hello-World_09", "hello-world_09", "HELLO-WORLD_09"},
      {"@[`{", "@[`{", "@[`{"},  // the bytes beside the letter ranges
      {"\xc3\x89t\xc3\xa9", "\xc3\x89t\xc3\xa9", "\xc3\x89T\xc3\xa9"},  // UTF-8 bytes untouched
      {"\xff\x80Z", "\xff\x80z", "\xff\x80Z"},
  };
  for (const auto& c : cases) {
    // PrintToString keeps a failure message readable when the text holds bytes that are not valid
    // UTF-8.
    SCOPED_TRACE(testing::PrintToString(std::string(c.text)));
    EXPECT_EQ(kiln_text::ascii_lower(c.text), c.lower);
    EXPECT_EQ(kiln_text::ascii_upper(c.text), c.upper);
  }
}

// Each row runs the same pair through all three comparisons, since they can differ: "gzip, br"
// starts with "GZIP" but neither equals it nor ends with it. In "ab" against "abc" the second text
// is longer, which must give false, not read out of range.
TEST(Ascii, comparisons_ignore_ascii_case_only) {
  struct Case {
    std::string_view a;
    std::string_view b;
    bool same;
    bool starts;
    bool ends;
  };
  const Case cases[] = {
      {"", "", true, true, true},
      {"Content-Type", "content-type", true, true, true},
      {"IDENTITY", "identity", true, true, true},
      {"gzip, br", "GZIP", false, true, false},
      {"archive.TAR", ".tar", false, false, true},
      {"ab", "abc", false, false, false},
      {"\xc3\x89", "\xc3\xa9", false, false, false},  // non-ASCII letters keep their case
      {"[", "{", false, false, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.a) + " | " + std::string(c.b));
    EXPECT_EQ(kiln_text::same_ascii(c.a, c.b), c.same);
    EXPECT_EQ(kiln_text::starts_with_ascii(c.a, c.b), c.starts);
    EXPECT_EQ(kiln_text::ends_with_ascii(c.a, c.b), c.ends);
  }
}

TEST(Ascii, trim_takes_ascii_space_only) {
  // All six ASCII space characters stand at both ends, in opposite order, while the space between
  // a and b must stay.
  EXPECT_EQ(kiln_text::trim_ascii(" \t\r\n\v\fa b\f\v\n\r\t "), "a b");
  EXPECT_EQ(kiln_text::trim_ascii(" \t "), "");
  EXPECT_EQ(kiln_text::trim_ascii(""), "");
  // A no-break space is not ASCII space and stays.
  EXPECT_EQ(kiln_text::trim_ascii("\xC2\xA0x "), "\xC2\xA0x");
}

}  // namespace

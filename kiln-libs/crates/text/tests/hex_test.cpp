/*
 * Checks hex digits, reading and writing, including that written bytes read back as the same
 * bytes.
 */
#include "kiln_text/hex.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace {

TEST(Hex, DigitsOfEitherCaseAndNothingBesideTheirRanges) {
  EXPECT_EQ(kiln_text::hex_value('0'), 0);
  EXPECT_EQ(kiln_text::hex_value('9'), 9);
  EXPECT_EQ(kiln_text::hex_value('a'), 10);
  EXPECT_EQ(kiln_text::hex_value('F'), 15);
  // These are the characters just outside 0-9, A-F and a-f, then a space and 0xFF, which is
  // negative where char is signed. The message prints the number, as some of them do not show.
  for (char c : std::string_view("/:@G`g \xff"))
    EXPECT_EQ(kiln_text::hex_value(c), -1) << int(c);
}

TEST(Hex, BytesNeedAnEvenRunOfDigits) {
  using Bytes = std::vector<std::uint8_t>;
  struct Case {
    std::string_view text;
    std::optional<Bytes> bytes;
  };
  // Empty text is a success with no bytes, distinct from nullopt. "abc" fails on its length; "12
  // 4" and "-1" have an even length and fail on a character.
  const Case cases[] = {
      {"", Bytes{}},          {"00ff7A", Bytes{0x00, 0xff, 0x7a}},
      {"abc", std::nullopt},  {"0g", std::nullopt},
      {"12 4", std::nullopt}, {"-1", std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.text));
    EXPECT_EQ(kiln_text::bytes_from_hex(c.text), c.bytes);
  }
}

TEST(Hex, WritingTwoDigitsAByteInEitherCaseReadsBack) {
  using Bytes = std::vector<std::uint8_t>;
  struct Case {
    Bytes bytes;
    std::string_view lower;
    std::string_view upper;
  };
  // 0x00 and 0x0f would show a lost leading zero, and the last row uses every digit once.
  const Case cases[] = {
      {Bytes{}, "", ""},
      {Bytes{0x00}, "00", "00"},
      {Bytes{0x0f, 0xf0, 0x9a, 0xff}, "0ff09aff", "0FF09AFF"},
      {Bytes{0x01, 0x23, 0x45, 0x67, 0x89, 0xab, 0xcd, 0xef}, "0123456789abcdef",
       "0123456789ABCDEF"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.lower));
    EXPECT_EQ(kiln_text::hex_from_bytes(c.bytes), c.lower);
    EXPECT_EQ(kiln_text::hex_from_bytes(c.bytes, kiln_text::HexCase::upper), c.upper);
    // Reads the upper-case form; the row with "00ff7A" above covers mixed case.
    EXPECT_EQ(kiln_text::bytes_from_hex(c.upper), c.bytes);
  }
  // Starts from a non-empty string to show that append_hex adds to what is there.
  std::string escaped = "%";
  kiln_text::append_hex(escaped, 0x2f, kiln_text::HexCase::upper);
  EXPECT_EQ(escaped, "%2F");
}

}  // namespace

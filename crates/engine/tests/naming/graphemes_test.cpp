/*
 * Compares grapheme_boundaries with the Unicode break test file installed on the system, and
 * checks the answer for empty text. Each line of the file becomes code points plus the offsets
 * where a break is marked, and those offsets are the expected result. Where the file cannot be
 * opened, the comparison is skipped rather than failed.
 */
#include "naming/graphemes.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

using jvr_engine::naming::grapheme_boundaries;

constexpr const char* kTestFile = "/usr/share/unicode/auxiliary/GraphemeBreakTest.txt";

struct BreakCase {
  int line = 0;
  std::u32string text;
  std::vector<std::size_t> breaks;  // code point offsets marked ÷
};

// A line reads "÷ 0020 × 0308 ÷ 0020 ÷ # comment": code points in hex, ÷ where a cluster
// boundary lies and × where none does.
std::optional<BreakCase> parse_line(int number, const std::string& line) {
  // Without a '#' find gives npos, and substr then keeps the whole line.
  const std::string data = line.substr(0, line.find('#'));
  std::istringstream in(data);
  BreakCase c{.line = number};
  std::string token;
  bool any = false;
  while (in >> token) {
    any = true;
    if (token == "\u00F7") {
      // The offset is the number of code points read so far: "÷ 0020 × 0308 ÷ 0020 ÷" gives 0, 2,
      // 3.
      c.breaks.push_back(c.text.size());
    } else if (token == "\u00D7") {
      continue;
    } else {
      c.text.push_back(static_cast<char32_t>(std::stoul(token, nullptr, 16)));
    }
  }
  // Blank lines and lines that hold only a comment have no tokens and make no case.
  if (!any) return std::nullopt;
  return c;
}

std::string describe(const std::vector<std::size_t>& v) {
  std::string out;
  for (std::size_t b : v)
    out += (out.empty() ? "" : ",") + std::to_string(b);
  return out;
}

TEST(NamingGraphemes, AgreesWithTheUnicodeBreakTestOnEveryLine) {
  std::ifstream file(kTestFile);
  if (!file) GTEST_SKIP() << kTestFile << " is not installed (package unicode-data)";

  std::vector<BreakCase> cases;
  std::string line;
  for (int number = 1; std::getline(file, line); ++number) {
    if (auto c = parse_line(number, line)) cases.push_back(std::move(*c));
  }
  // Without this check, a file that opens but holds no cases would pass with nothing compared.
  ASSERT_FALSE(cases.empty()) << "no test lines read from " << kTestFile;

  for (const BreakCase& c : cases) {
    const auto got = grapheme_boundaries(c.text);
    EXPECT_EQ(got, c.breaks) << "line " << c.line << ": expected breaks " << describe(c.breaks)
                             << ", got " << describe(got);
  }
}

TEST(NamingGraphemes, EmptyTextHasOnlyTheStart) {
  EXPECT_EQ(grapheme_boundaries(U""), std::vector<std::size_t>{0});
}

}  // namespace

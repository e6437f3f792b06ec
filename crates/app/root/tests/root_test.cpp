/*
 * Checks how the off-screen switch and position are parsed, and that off-screen mode withholds
 * clipboard text. The table tests hand optional strings straight to the parsing functions. Each
 * value is traced, so a failure names its case.
 */
#include <gtest/gtest.h>

#include "skerrydownloadmanager/root/clipboard.hpp"
#include "skerrydownloadmanager/root/offscreen.hpp"

namespace skerrydownloadmanager {
namespace {

TEST(Offscreen, OnlyTheSingleCharacterOneTurnsItOn) {
  struct Case {
    std::optional<std::string_view> value;
    bool on;
  };
  // Nothing is trimmed here, unlike in the position below: "1 " leaves the mode off.
  const Case cases[] = {{"1", true},     {std::nullopt, false}, {"1 ", false},
                        {"true", false}, {"", false},           {"01", false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.value.value_or("<unset>")));
    EXPECT_EQ(detail::offscreen_of(c.value), c.on);
  }
}

TEST(Offscreen, PositionIsTwoTrimmedNumbersSplitAtTheFirstComma) {
  struct Case {
    std::optional<std::string_view> value;
    Position at;
  };
  // One bad half discards both numbers: "1,2,3" splits into "1" and "2,3", and the second is no
  // number.
  const Position far{-20000, -20000};
  const Case cases[] = {
      {" 100.5 , -3 ", {100.5F, -3}},
      {"0,0", {0, 0}},
      {"100.5;-3", far},
      {std::nullopt, far},
      {"1,2,3", far},
      {"x,5", far},
      {",5", far},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.value.value_or("<unset>")));
    EXPECT_EQ(detail::offscreen_at_of(c.value), c.at);
  }
}

TEST(Clipboard, OffscreenModeKeepsTheTextOffTheClipboard) {
  EXPECT_EQ(write_clipboard(false, "https://example.com/a"), "https://example.com/a");
  // No value means there is nothing for the caller to copy.
  EXPECT_EQ(write_clipboard(true, "https://example.com/a"), std::nullopt);
}

}  // namespace
}  // namespace skerrydownloadmanager

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

#include "jvr_crash/logs/logs.hpp"
#include "jvr_test/temp_dir.hpp"
#include "skerrydownloadmanager/root/clipboard.hpp"
#include "skerrydownloadmanager/root/offscreen.hpp"

namespace skerrydownloadmanager {
namespace {

TEST(Offscreen, OnlyTheSingleCharacterOneTurnsItOn) {
  struct Case {
    std::optional<std::string_view> value;
    bool on;
  };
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

TEST(Clipboard, OffscreenModeKeepsTheTextOffTheClipboardAndOutOfTheLog) {
  jvr_test::TempDir data;
  jvr_crash::logs::init(data.path(), "root");
  EXPECT_EQ(write_clipboard(false, "https://example.com/a"), "https://example.com/a");
  // An address with its password, and a name of two-byte characters.
  EXPECT_EQ(write_clipboard(true, "https://user:s3cret@example.com/a"), std::nullopt);
  EXPECT_EQ(write_clipboard(true, "\u00e9t\u00e9"), std::nullopt);
  jvr_crash::logs::flush(std::chrono::seconds(60));
  const std::vector<std::string> lines = jvr_crash::logs::tail(data.path(), "root", 10);
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_TRUE(lines[0].ends_with("clipboard (off-screen, not copied): 33 characters")) << lines[0];
  EXPECT_TRUE(lines[1].ends_with("clipboard (off-screen, not copied): 3 characters")) << lines[1];
}

}  // namespace
}  // namespace skerrydownloadmanager

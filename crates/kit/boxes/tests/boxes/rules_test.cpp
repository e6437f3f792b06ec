// The rules of the boxes that need no window: one-line pastes, password keys, numbers,
// history steps and the menus' entries.
#include <gtest/gtest.h>

#include "harness.hpp"
#include "skerrydownloadmanager/winui/edit.hpp"
#include "skerrydownloadmanager/winui/edit_menu.hpp"
#include "skerrydownloadmanager/winui/fields.hpp"
#include "skerrydownloadmanager/winui/number.hpp"

namespace skerrydownloadmanager::winui {
namespace {

using tktest::press;

TEST(SingleLine, LineBreaksBecomeSpacesAndControlsGo) {
  struct Case {
    std::string_view in, out;
  };
  const Case cases[] = {
      {"a\r\nb\tc\r\n", "a b c"},
      {"\r\n\n\r", ""},
      {"a\rb\nc", "a b c"},
      {"a\r\n\r\nb", "a  b"},
      {"x\x01y\x7fz", "xyz"},
      {"c1\u0085\u009fend", "c1end"},
      {"nb\u00a0sp\u2003", "nb\u00a0sp\u2003"},
      {"\u4e2d\u6587", "\u4e2d\u6587"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.in));
    EXPECT_EQ(single_line(c.in), c.out);
  }
}

TEST(BoxInput, PastesAreOneLineAndPasswordWordKeysReachTheEnds) {
  const tk::Modifiers ctrl{.ctrl = true, .command = true};
  const tk::Modifiers ctrl_shift{.ctrl = true, .shift = true, .command = true};
  const tk::Modifiers shift{.shift = true};
  auto k = [](tk::Key key, tk::Modifiers m) { return tk::Event(press(key, m)); };
  // The replacement keeps the physical key of the press it replaces.
  auto as = [](tk::Key key, tk::Key physical, tk::Modifiers m) {
    tk::ev::Key e = press(key, m);
    e.physical = physical;
    return tk::Event(e);
  };
  using K = tk::Key;
  const std::vector<tk::Event> in = {tk::ev::Paste{"a\r\nb"},      k(K::ArrowLeft, ctrl),
                                     k(K::ArrowRight, ctrl_shift), k(K::Backspace, ctrl),
                                     k(K::Delete, ctrl),           k(K::A, ctrl)};
  const std::vector<tk::Event> password = {tk::ev::Paste{"a b"},
                                           as(K::Home, K::ArrowLeft, {}),
                                           as(K::End, K::ArrowRight, shift),
                                           as(K::Home, K::Backspace, shift),
                                           as(K::Backspace, K::Backspace, {}),
                                           as(K::End, K::Delete, shift),
                                           as(K::Delete, K::Delete, {}),
                                           k(K::A, ctrl)};
  EXPECT_EQ(rewrite_box_input(in, true), password);
  std::vector<tk::Event> plain = in;
  plain[0] = tk::ev::Paste{"a b"};
  EXPECT_EQ(rewrite_box_input(in, false), plain);
}

TEST(Numbers, ParseFallBackAndHold) {
  struct Case {
    std::string_view text;
    std::uint64_t min, max, value;
  };
  const Case cases[] = {
      {"+42", 0, 100, 42},
      {"-5", 3, 100, 3},
      {"99999999999999999999", 7, 100, 7},
      {"18446744073709551615", 0, UINT64_MAX, UINT64_MAX},
      {"18446744073709551616", 1, UINT64_MAX, 1},
      {"", 1, 10, 1},
      {"+", 2, 10, 2},
      {"12a", 2, 10, 2},
      {"999", 0, 100, 100},
      {"0", 5, 10, 5},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.text));
    EXPECT_EQ(number_in(c.text, c.min, c.max), c.value);
  }
}

TEST(Numbers, StepsNeverOverflowAndStayInRange) {
  struct Case {
    std::string_view text;
    std::int64_t step;
    std::uint64_t min, max;
    bool signed_read;
    std::string_view out;
  };
  const Case cases[] = {
      {"9223372036854775808", 1, 0, UINT64_MAX, false, "9223372036854775809"},
      {"9223372036854775808", 1, 0, UINT64_MAX, true, "9223372036854775809"},
      {"18446744073709551615", 1, 0, UINT64_MAX, false, "18446744073709551615"},
      {"18446744073709551615", 10, 0, UINT64_MAX, true, "18446744073709551615"},
      {"18446744073709551616", 1, 4, UINT64_MAX, false, "5"},
      {"0", -1, 0, 10, false, "0"},
      {"-7", 1, 0, 10, true, "0"},
      {"95", 10, 0, 100, false, "100"},
      {"", 1, 1, 10, false, "2"},
      {"5", -10, 3, 10, true, "3"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.text) + " " + std::to_string(c.step));
    EXPECT_EQ(stepped(c.text, c.step, c.min, c.max, c.signed_read), c.out);
  }
}

TEST(Numbers, OnlyDigitsUpToTheDigitsOfTheMaximum) {
  EXPECT_EQ(digits_only("12a3", 1000), "123");
  EXPECT_EQ(digits_only(" 4 096 ", 10000), "4096");
  EXPECT_EQ(digits_only("1000", 100), "100");
  EXPECT_EQ(digits_only("-+.", 100), "");
}

TEST(History, DownAndUpStepWithoutWrapping) {
  struct Case {
    bool down;
    std::size_t n;
    std::optional<std::size_t> current, want;
  };
  const Case cases[] = {
      {true, 3, std::nullopt, 0},
      {true, 3, 2, 2},
      {false, 3, 2, 1},
      {false, 3, 0, 0},
      {false, 3, std::nullopt, 0},
      {true, 0, std::nullopt, std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.down) + " " + std::to_string(c.current.value_or(99)));
    EXPECT_EQ(history_step(c.down, c.n, c.current), c.want);
  }
}

TEST(EditMenu, EntriesAreEnabledByTheirRules) {
  auto enabled = [](const EditMenuFacts& f) {
    std::string out;
    for (const MenuItem& m : edit_menu_entries(f))
      out += m.separator ? '|' : (m.enabled ? '1' : '0');
    return out;
  };
  // Undo | Cut Copy Paste Delete | Select all
  EXPECT_EQ(enabled({}), "0|0000|0");
  EXPECT_EQ(enabled({.has_selection = true, .text_empty = false}), "0|1101|1");
  EXPECT_EQ(enabled({.can_undo = true,
                     .has_selection = true,
                     .password = true,
                     .clipboard_text = true,
                     .text_empty = false}),
            "1|0011|1");
  const auto entries = edit_menu_entries({});
  EXPECT_EQ(entries[2].label, "Cu&t");
  EXPECT_EQ(entries[7].label, "Select &all");
  EXPECT_EQ(entries[7].command, static_cast<int>(EditCmd::select_all));
  EXPECT_FALSE(copy_menu_entries(true)[0].enabled);
  EXPECT_TRUE(copy_menu_entries(false)[0].enabled);
}

TEST(CopyText, OffScreenLogsOnlyTheLength) {
  std::vector<std::string> lines;
  tk::Context ctx([&](tk::LogLevel, std::string_view line) { lines.emplace_back(line); });
  ctx.run_frame(nullptr, {}, [&](tk::Ui& ui) {
    detail::copy_text_as(ui, "https://user:s3cret@example.com/\u00e9", true);
  });
  EXPECT_FALSE(ctx.take_copied_text());
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_EQ(lines[0].find("s3cret"), std::string::npos);
  EXPECT_NE(lines[0].find("33 characters"), std::string::npos) << lines[0];
  ctx.run_frame(nullptr, {}, [&](tk::Ui& ui) { detail::copy_text_as(ui, "plain", false); });
  EXPECT_EQ(ctx.take_copied_text(), "plain");
}

TEST(Isolate, StrayDirectionMarksCannotLeak) {
  EXPECT_EQ(ltr_isolate("C:\\a"), "\u2066C:\\a\u2069");
  EXPECT_EQ(ltr_isolate("a\u2067b\u202ec\u2069"), "\u2066abc\u2069");
}

}  // namespace
}  // namespace skerrydownloadmanager::winui

/*
 * Drives handle directly, with no widget or font: a test sets a caret and anchor, sends events and
 * compares the text, the range or the outcome. Widths come from small made-up measures, so
 * positions can be worked out by hand. One table covers single keys and short sequences; the tests
 * after it take up copying, undo, unhandled keys and the password mask.
 */
#include <gtest/gtest.h>

#include <vector>

#include "harness.hpp"
#include "jvr_toolkit/edit/keys.hpp"
#include "jvr_toolkit/edit/text.hpp"

namespace tk::edit {
namespace {

using tktest::press;

// Seven points a character, whatever it is.
float mono(std::string_view s) {
  // In a left-to-right line index i sits at 7 * i, so index 3 is at x 21.
  return 7.f * float(char_count(s));
}

constexpr Modifiers kShift{.shift = true};
// handle takes either flag as the word modifier, so these cases do not tell Ctrl from Command.
constexpr Modifiers kCtrl{.ctrl = true, .command = true};
constexpr Modifiers kCtrlShift{.ctrl = true, .shift = true, .command = true};

struct Case {
  std::string_view name;
  std::string_view text;
  std::size_t caret, anchor;
  bool multiline;
  bool password;
  std::vector<Event> events;
  std::string_view want_text;
  std::size_t want_caret, want_anchor;
};

TEST(EditorKeys, EachKeyMovesEditsAndSelects) {
  // Some rows need working out. In "down keeps x" the caret starts at x 21, stops at index 6 after
  // the lone "x", then returns to x 21 on the last line, 7 + 3 = 10. In "paste one line" the
  // pasted text becomes "x y z", 5 characters put in at 1, so the caret is at 6. In "undo typing
  // as one" just the first letter saves a point, so one undo empties the text.
  const Case cases[] = {
      {"left", "abc", 2, 2, false, false, {press(Key::ArrowLeft)}, "abc", 1, 1},
      {"left collapses", "abcd", 3, 1, false, false, {press(Key::ArrowLeft)}, "abcd", 1, 1},
      {"right collapses", "abcd", 1, 3, false, false, {press(Key::ArrowRight)}, "abcd", 3, 3},
      {"shift right",
       "abc",
       0,
       0,
       false,
       false,
       {press(Key::ArrowRight, kShift), press(Key::ArrowRight, kShift)},
       "abc",
       2,
       0},
      {"right over a grapheme",
       "e\u0301x",
       0,
       0,
       false,
       false,
       {press(Key::ArrowRight)},
       "e\u0301x",
       2,
       2},
      {"ctrl right",
       "one two",
       0,
       0,
       false,
       false,
       {press(Key::ArrowRight, kCtrl)},
       "one two",
       4,
       4},
      {"ctrl shift left",
       "one two",
       7,
       7,
       false,
       false,
       {press(Key::ArrowLeft, kCtrlShift)},
       "one two",
       4,
       7},
      {"home end", "abc", 1, 1, false, false, {press(Key::End)}, "abc", 3, 3},
      {"shift home", "abc", 2, 2, false, false, {press(Key::Home, kShift)}, "abc", 0, 2},
      {"home of a line", "ab\ncd", 4, 4, true, false, {press(Key::Home)}, "ab\ncd", 3, 3},
      {"ctrl end of all", "ab\ncd", 1, 1, true, false, {press(Key::End, kCtrl)}, "ab\ncd", 5, 5},
      {"down keeps x",
       "abcd\nx\nabcd",
       3,
       3,
       true,
       false,
       {press(Key::ArrowDown), press(Key::ArrowDown)},
       "abcd\nx\nabcd",
       10,
       10},
      {"up from first line", "ab\ncd", 1, 1, true, false, {press(Key::ArrowUp)}, "ab\ncd", 0, 0},
      {"backspace", "abc", 2, 2, false, false, {press(Key::Backspace)}, "ac", 1, 1},
      {"backspace a grapheme", "xe\u0301", 3, 3, false, false, {press(Key::Backspace)}, "x", 1, 1},
      {"backspace at start", "abc", 0, 0, false, false, {press(Key::Backspace)}, "abc", 0, 0},
      {"delete selection", "abcd", 1, 3, false, false, {press(Key::Delete)}, "ad", 1, 1},
      {"ctrl backspace word",
       "one two",
       7,
       7,
       false,
       false,
       {press(Key::Backspace, kCtrl)},
       "one ",
       4,
       4},
      {"ctrl delete word", "one two", 0, 0, false, false, {press(Key::Delete, kCtrl)}, "two", 0, 0},
      {"ctrl a", "abc", 1, 1, false, false, {press(Key::A, kCtrl)}, "abc", 3, 0},
      {"typing replaces", "abcd", 1, 3, false, false, {ev::Text{"X"}}, "aXd", 2, 2},
      {"enter breaks a multi-line", "ab", 1, 1, true, false, {press(Key::Enter)}, "a\nb", 2, 2},
      {"enter leaves a single line", "ab", 1, 1, false, false, {press(Key::Enter)}, "ab", 1, 1},
      {"paste one line", "ab", 1, 1, false, false, {ev::Paste{"x\r\ny\nz"}}, "ax y zb", 6, 6},
      {"paste keeps lf", "ab", 1, 1, true, false, {ev::Paste{"x\r\ny"}}, "ax\nyb", 4, 4},
      {"cut", "abcd", 1, 3, false, false, {ev::Cut{}}, "ad", 1, 1},
      {"no cut of a password", "abcd", 1, 3, false, true, {ev::Cut{}}, "abcd", 1, 3},
      {"undo typing as one",
       "",
       0,
       0,
       false,
       false,
       {ev::Text{"a"}, ev::Text{"b"}, press(Key::Z, kCtrl)},
       "",
       0,
       0},
      {"undo then redo",
       "x",
       1,
       1,
       false,
       false,
       {press(Key::Backspace), press(Key::Z, kCtrl), press(Key::Y, kCtrl)},
       "",
       0,
       0},
      {"undo with nothing", "x", 1, 1, false, false, {press(Key::Z, kCtrl)}, "x", 1, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.name));
    EditorState s;
    // Set by hand, since handle would otherwise start with the caret at the text's end.
    s.range = CharRange{c.caret, c.anchor, std::nullopt};
    std::string text(c.text);
    // One state serves all events of a case, because the remembered x, the typing run and the undo
    // stacks must last from one event to the next.
    for (const Event& e : c.events)
      handle(s, text, e, {c.multiline, c.password}, mono);
    EXPECT_EQ(text, c.want_text);
    // The checks below read through s.range, so an empty one must stop the test here.
    ASSERT_TRUE(s.range);
    EXPECT_EQ(s.range->caret, c.want_caret);
    EXPECT_EQ(s.range->anchor, c.want_anchor);
  }
}

TEST(EditorKeys, CopyGivesTheSelectionExceptInAPassword) {
  EditorState s;
  // The characters from 1 up to but not including 4 are selected, which are "bcd".
  s.range = CharRange{4, 1, std::nullopt};
  std::string text = "abcdef";
  EXPECT_EQ(handle(s, text, ev::Copy{}, {}, mono).copy, "bcd");
  // The first copy left the selection as it was, so the option alone makes the difference here.
  EXPECT_EQ(handle(s, text, ev::Copy{}, {.password = true}, mono).copy, std::nullopt);
  EXPECT_EQ(text, "abcdef");
}

TEST(EditorKeys, UndoBringsTextAndSelectionBackAfterACut) {
  EditorState s;
  s.range = CharRange{4, 1, std::nullopt};
  std::string text = "abcdef";
  handle(s, text, ev::Cut{}, {}, mono);
  ASSERT_EQ(text, "aef");
  // The saved point holds "abcdef", which differs from the present "aef".
  EXPECT_TRUE(s.undoer.can_undo({*s.range, text}));
  handle(s, text, press(Key::Z, kCtrl), {}, mono);
  EXPECT_EQ(text, "abcdef");
  // The caret is back at 4 and the anchor at 1, so undo restores which end is which and not just
  // the extent.
  EXPECT_EQ(*s.range, (CharRange{4, 1, std::nullopt}));
  // Undo took the one saved point off the stack, and the cut state went to the redos.
  EXPECT_FALSE(s.undoer.can_undo({*s.range, text}));
}

TEST(EditorKeys, KeysTheEditorDoesNotOwnStayInTheInput) {
  EditorState s;
  std::string text = "abc";
  // The default options mean a single line, which is why Enter and ArrowDown are refused along
  // with keys that handle has no case for.
  for (const Event& e : std::vector<Event>{press(Key::Tab), press(Key::Enter), press(Key::Escape),
                                           press(Key::F10, kShift), press(Key::ArrowDown)}) {
    EXPECT_FALSE(handle(s, text, e, {}, mono).handled);
  }
  EXPECT_EQ(text, "abc");
}

TEST(EditorKeys, CaretPositionsMeasureTheMaskOfAPassword) {
  // The mask is 5 wide and other characters 9, so a result shows which of the two was measured.
  const Measure wide_dot = [](std::string_view s) {
    float w = 0;
    for (std::size_t i = 0; i < char_count(s); ++i)
      w += chars(s, i, i + 1) == kMask ? 5.f : 9.f;
    return w;
  };
  EXPECT_EQ(caret_x("abc", 2, {.password = true}, wide_dot), 10.f);
  EXPECT_EQ(caret_x("abc", 2, {}, wide_dot), 18.f);
  // With the mask the carets sit at 0, 5, 10 and 15, and 11 is nearest to 10, index 2. Measured as
  // letters they would sit at 0, 9, 18 and 27, and the answer would be 1.
  EXPECT_EQ(index_at_x("abc", 0, 3, 11, {.password = true}, wide_dot), 2u);
}

}  // namespace
}  // namespace tk::edit

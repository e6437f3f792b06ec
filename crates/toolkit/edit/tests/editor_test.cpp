/*
 * Runs the whole text_edit widget in a harness, feeding events frame by frame and checking the
 * text, the selection, the response and the events left over. The fixture owns the string and the
 * options, while the selection lives in the harness's context under the editor's id and so carries
 * over between frames. Tests that send keys call focus first, except the one about an unfocused
 * editor.
 */
#include <gtest/gtest.h>

#include "harness.hpp"
#include "jvr_toolkit/edit/editor.hpp"
#include "jvr_toolkit/text/definitions.hpp"
#include "jvr_toolkit/text/layer.hpp"

namespace tk::edit {
namespace {

using tktest::down;
using tktest::press;
using tktest::up;

// Spans x 10 to 210 and y 10 to 23, so clicks at y 15 fall inside.
const Rect kArea = Rect::from_size({10, 10}, {200, 13});

struct EditorFixture : ::testing::Test {
  tktest::Harness h;
  Id id = Id::of("editor");
  std::string text;
  EditorOptions options{.family = std::string(tk::text::kProportional)};
  Response last;
  std::vector<Event> left;  // what the editor left in the input

  void frame(std::vector<Event> events) {
    h.frame(std::move(events), [&](Ui& ui) {
      last = text_edit(ui, id, kArea, text, options).response;
      // Read after text_edit has run, so the events it took are already gone.
      left = ui.events();
    });
  }
  void focus() {
    frame({down(12, 15), up(12, 15)});
    // The empty frame refreshes last, so the check sees a response from after the click. A failed
    // ASSERT ends just this helper, not the test that called it.
    frame({});
    ASSERT_TRUE(last.has_focus);
  }
};

TEST_F(EditorFixture, AClickFocusesAndTypingGoesInAtTheCaret) {
  text = "bc";
  focus();
  ASSERT_TRUE(selection_now(h.ctx, id));
  EXPECT_EQ(selection_now(h.ctx, id)->caret, 0u);
  // Events of one frame apply in order: "a" at 0 gives "abc", End moves to 3, "d" gives "abcd".
  frame({ev::Text{"a"}, press(Key::End), ev::Text{"d"}});
  EXPECT_EQ(text, "abcd");
  EXPECT_TRUE(last.changed);
  // The flag speaks for its own frame, so one without events clears it.
  frame({});
  EXPECT_FALSE(last.changed);
}

TEST_F(EditorFixture, KeysItDoesNotOwnReachTheWindow) {
  text = "abc";
  focus();
  frame({press(Key::Enter), press(Key::ArrowLeft), press(Key::Tab)});
  // Left is taken even though the caret, at 0 after the click, has nowhere to go.
  ASSERT_EQ(left.size(), 2u);
  EXPECT_EQ(left[0], Event(press(Key::Enter)));
  EXPECT_EQ(left[1], Event(press(Key::Tab)));
}

TEST_F(EditorFixture, AnUnfocusedEditorLeavesKeysAlone) {
  text = "abc";
  frame({ev::Text{"x"}, press(Key::Backspace)});
  EXPECT_EQ(text, "abc");
  EXPECT_EQ(left.size(), 2u);
}

TEST_F(EditorFixture, CopyAndCutGoThroughTheHookAndNeverForAPassword) {
  std::vector<std::string> copied;
  options.copy = [&](std::string s) { copied.push_back(std::move(s)); };
  text = "secret";
  focus();
  select_all_text(h.ctx, id, text);
  frame({ev::Copy{}});
  EXPECT_EQ(copied, (std::vector<std::string>{"secret"}));
  // The selection is still there, so it is the password option that stops the copy and the cut.
  options.password = true;
  frame({ev::Copy{}, ev::Cut{}});
  EXPECT_EQ(copied.size(), 1u);
  EXPECT_EQ(text, "secret");
  EXPECT_FALSE(h.ctx.take_copied_text());
}

TEST_F(EditorFixture, DoubleClickTakesTheWord) {
  text = "alpha beta gamma";
  focus();
  // Between the "e" and the "t" of "beta".
  const float x =
      kArea.min.x + tk::text::TextLayer::of(h.ctx)
                        .layout(tk::text::kProportional, 11, "alpha be", tk::text::Direction::Ltr)
                        ->size.x;
  h.now = 1;
  // Both clicks land at index 8, inside the word from 6 to 10; the caret ends up at the word's end
  // and the anchor at its start.
  frame({down(x, 15), up(x, 15)});
  frame({down(x, 15), up(x, 15)});
  EXPECT_EQ(selection_now(h.ctx, id), (CharRange{10, 6, std::nullopt}));
}

TEST_F(EditorFixture, SelectAllOnAFreshEditorMakesItsState) {
  EXPECT_FALSE(selection_now(h.ctx, id));
  select_all_text(h.ctx, id, "ab\u00e9");
  // The text is 3 characters in 4 bytes, and the range counts characters.
  EXPECT_EQ(selection_now(h.ctx, id), (CharRange{3, 0, std::nullopt}));
}

TEST_F(EditorFixture, TheNodeOfAPasswordTellsNeitherItNorItsLength) {
  options.password = true;
  for (const char* secret : {"pw", "a much longer secret"}) {
    SCOPED_TRACE(secret);
    text = secret;
    h.frame({}, [&](Ui& ui) { text_edit(ui, id, kArea, text, options); });
    const auto& nodes = h.root().access().nodes();
    ASSERT_EQ(nodes.size(), 1u);
    EXPECT_EQ(nodes[0].value, std::nullopt);
    EXPECT_EQ(nodes[0].role, Role::text_input);
  }
  options.password = false;
  // The same text now appears as the value, which shows that the option was what held it back.
  h.frame({}, [&](Ui& ui) { text_edit(ui, id, kArea, text, options); });
  EXPECT_EQ(h.root().access().nodes().at(0).value, "a much longer secret");
}

// A multi-line box with a wrap width shows a long line as a paragraph does: broken after a
// blank, a word wider than the box on a line of its own; a click on a lower line finds its
// word.
TEST_F(EditorFixture, ALongLineWrapsAtBlanksWithinTheWrapWidth) {
  const std::string line = "alpha beta alpha beta";
  const auto width = [&](std::string_view s) {
    return tk::text::TextLayer::of(h.ctx)
        .layout(tk::text::kProportional, 11, s, tk::text::Direction::Ltr)
        ->size.x;
  };
  struct Case {
    const char* name;
    float wrap;
    int lines;
  };
  // Room for "alpha beta" splits the four words in two pairs; with one point of room each word
  // gets its own line, hence 4.
  const Case cases[] = {
      {"no wrap width", 0, 1},
      {"wide enough", width(line) + 5, 1},
      {"two words a line", width("alpha beta") + 1, 2},
      {"narrower than any word", 1, 4},
  };
  options.multiline = true;
  const Rect area = Rect::from_size({10, 10}, {400, 80});
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    text = line;
    options.wrap_width = c.wrap;
    float height = 0;
    h.frame({}, [&](Ui& ui) { height = text_edit(ui, id, area, text, options).content_height; });
    EXPECT_EQ(height, 13.f * float(c.lines));
  }
  options.wrap_width = width("alpha beta") + 1;
  // y 30 is 20 below the area's top, within the second line's 13 to 26. The first line holds
  // "alpha beta " with its blank, indices 0 to 10, so the second starts at 11.
  h.frame({down(12, 30), up(12, 30)}, [&](Ui& ui) { text_edit(ui, id, area, text, options); });
  ASSERT_TRUE(selection_now(h.ctx, id));
  EXPECT_EQ(selection_now(h.ctx, id)->caret, 11u) << "the start of the second line";
}

}  // namespace
}  // namespace tk::edit

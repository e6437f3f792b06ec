// Text boxes, number fields and the scrolling text on synthetic input, one frame at a time.
#include <gtest/gtest.h>

#include <deque>

#include "harness.hpp"
#include "skerrydownloadmanager/winui/edit.hpp"
#include "skerrydownloadmanager/winui/edit_menu.hpp"
#include "skerrydownloadmanager/winui/fields.hpp"
#include "skerrydownloadmanager/winui/keys.hpp"
#include "skerrydownloadmanager/winui/number.hpp"

namespace skerrydownloadmanager::winui {
namespace {

using tktest::down;
using tktest::press;
using tktest::up;

const tk::Rect kBox = tk::Rect::from_size({20, 20}, {200, 21});
constexpr tk::Modifiers kCtrl{.ctrl = true, .command = true};

// Answers the menus in order and records what each showed.
struct ScriptedPopup {
  std::deque<PopupOutcome> answers;
  std::vector<std::vector<MenuItem>> shown;
  std::vector<tk::Pos2> at;

  ScriptedPopup() {
    set_popup_hook([this](tk::Ui&, std::string_view, tk::Pos2 p, std::span<const MenuItem> e) {
      shown.emplace_back(e.begin(), e.end());
      at.push_back(p);
      if (answers.empty()) return PopupOutcome{};
      const PopupOutcome o = answers.front();
      answers.pop_front();
      return o;
    });
  }
  ~ScriptedPopup() { set_popup_hook({}); }
  bool enabled(std::size_t entry) const { return shown.back().at(entry).enabled; }
};

PopupOutcome choose(EditCmd c) {
  return {PopupKind::chosen, static_cast<int>(c)};
}

struct BoxFixture : ::testing::Test {
  tktest::Harness h;
  std::string text;
  bool password = false;
  tk::Response last;
  std::vector<tk::Event> left;

  void frame(std::vector<tk::Event> events = {}) {
    h.frame(std::move(events), [&](tk::Ui& ui) {
      last = edit(ui, kBox, text, true, password);
      left = ui.events();
    });
  }
  tk::Id id() {
    tk::Id out;
    h.frame({}, [&](tk::Ui& ui) { out = edit_box_id(ui, kBox); });
    return out;
  }
  std::optional<CharRange> range() { return selection_now(h.ctx, last.id); }
  void tab_in() {
    frame({press(tk::Key::Tab)});
    frame();
    ASSERT_TRUE(last.has_focus);
  }
  void click(float x, float y, tk::PointerButton b = tk::PointerButton::Primary) {
    frame({tktest::move(x, y), down(x, y, b)});
    frame({up(x, y, b)});
    frame();
  }
};

TEST_F(BoxFixture, TabSelectsAllWithTheCaretAtTheEnd) {
  text = "hello";
  frame();
  tab_in();
  EXPECT_EQ(range(), (CharRange{5, 0, std::nullopt}));
}

TEST_F(BoxFixture, TypingInTheFrameTheTabFocusArrivesReplacesTheText) {
  text = "hello";
  frame();
  frame({press(tk::Key::Tab)});
  frame({tk::ev::Text{"x"}});
  EXPECT_EQ(text, "x");
}

TEST_F(BoxFixture, AClickInTheTextPlacesTheCaretOnly) {
  text = "hello";
  frame();
  click(kBox.min.x + 6, kBox.min.y + 10);
  ASSERT_TRUE(last.has_focus);
  ASSERT_TRUE(range());
  EXPECT_TRUE(range()->empty());
}

TEST_F(BoxFixture, AClickWithinOneFrameAlsoPlacesTheCaretOnly) {
  text = "hello";
  frame();
  const float x = kBox.min.x + 6, y = kBox.min.y + 10;
  frame({tktest::move(x, y), down(x, y), up(x, y)});
  frame();
  ASSERT_TRUE(last.has_focus);
  ASSERT_TRUE(range());
  EXPECT_TRUE(range()->empty());
}

TEST_F(BoxFixture, AClickOnTheRimSelectsAll) {
  text = "hello";
  frame();
  click(kBox.min.x + 100, kBox.min.y + 1);
  ASSERT_TRUE(last.has_focus);
  EXPECT_EQ(range(), (CharRange{5, 0, std::nullopt}));
}

TEST_F(BoxFixture, ARightClickInsideTheSelectionKeepsItAndCutUndoes) {
  ScriptedPopup popup;
  text = "hello";
  frame();
  tab_in();
  const float x = kBox.min.x + 7, y = kBox.min.y + 10;
  frame({tktest::move(x, y), down(x, y, tk::PointerButton::Secondary)});
  EXPECT_EQ(range(), (CharRange{5, 0, std::nullopt}));
  popup.answers = {PopupOutcome{}, choose(EditCmd::cut)};
  frame({up(x, y, tk::PointerButton::Secondary)});
  frame();
  ASSERT_FALSE(popup.shown.empty());
  EXPECT_EQ(text, "");
  EXPECT_EQ(h.ctx.take_copied_text(), "hello");
  popup.answers = {choose(EditCmd::undo)};
  frame({press(tk::Key::F10, {.shift = true})});
  EXPECT_TRUE(popup.enabled(0));  // Undo
  frame();
  EXPECT_EQ(text, "hello");
  EXPECT_EQ(range(), (CharRange{5, 0, std::nullopt}));
}

TEST_F(BoxFixture, ShiftF10OpensBelowTheEditorRowAndTheKeyGoesNoFurther) {
  ScriptedPopup popup;
  text = "abc";
  frame();
  tab_in();
  frame({press(tk::Key::F10, {.shift = true})});
  ASSERT_EQ(popup.at.size(), 1u);
  EXPECT_EQ(popup.at[0], (tk::Pos2{kBox.min.x + 5, kBox.min.y + 16}));
  EXPECT_TRUE(left.empty());
}

TEST_F(BoxFixture, APasswordOffersNoCutOrCopyAndDeletesToTheStart) {
  ScriptedPopup popup;
  password = true;
  text = "secret";
  frame();
  tab_in();
  frame({press(tk::Key::F10, {.shift = true})});
  EXPECT_FALSE(popup.enabled(2));  // Cut
  EXPECT_FALSE(popup.enabled(3));  // Copy
  EXPECT_TRUE(popup.enabled(5));   // Delete
  popup.answers = {{PopupKind::closed, 0}};
  frame();
  frame({tk::ev::Copy{}});
  EXPECT_FALSE(h.ctx.take_copied_text());
  frame({press(tk::Key::End), press(tk::Key::ArrowLeft), press(tk::Key::ArrowLeft),
         press(tk::Key::ArrowLeft), press(tk::Key::Backspace, kCtrl)});
  EXPECT_EQ(text, "ret");
}

TEST_F(BoxFixture, EnterIsLeftForTheWindowAndPastesAreOneLine) {
  text = "";
  frame();
  tab_in();
  frame({tk::ev::Paste{"a\r\nb\tc\r\n"}, press(tk::Key::Enter)});
  EXPECT_EQ(text, "a b c");
  ASSERT_EQ(left.size(), 1u);
  EXPECT_EQ(left[0], tk::Event(press(tk::Key::Enter)));
}

TEST_F(BoxFixture, AReopenedWindowGetsAFreshBoxWithTheCaretAtTheEnd) {
  ScriptedPopup popup;
  text = "ab";
  frame();
  tab_in();
  frame({tk::ev::Text{"x"}});
  ASSERT_EQ(text, "x");
  const tk::Id before = id();
  h.ctx.memory().set(tk::Memory::window_key(keys::kDialogOpening, tk::Context::root_id()),
                     std::uint64_t{1});
  EXPECT_NE(id(), before);
  text = "new text";
  frame();
  frame({tk::ev::Text{"!"}});  // the focus stayed with the old id
  EXPECT_EQ(text, "new text");
  click(kBox.min.x + 100, kBox.min.y + 19, tk::PointerButton::Secondary);
  ASSERT_FALSE(popup.shown.empty());
  EXPECT_FALSE(popup.enabled(0));
}

TEST_F(BoxFixture, ATextFilledFromOutsideShowsItsCaretAtTheEnd) {
  text = "";
  frame();
  click(kBox.min.x + 6, kBox.min.y + 10);
  text = "filled";
  frame();
  frame({tk::ev::Text{"!"}});
  EXPECT_EQ(text, "filled!");
}

struct NumberFixture : ::testing::Test {
  tktest::Harness h;
  std::string text;
  std::uint64_t max = 100;
  tk::Response last;

  void frame(std::vector<tk::Event> events = {}) {
    h.frame(std::move(events), [&](tk::Ui& ui) {
      last = number_field(ui, kBox, text, 0, max, true);
      // A second focusable control to Tab to.
      ui.interact(tk::Rect::from_size({0, 100}, {10, 10}), tk::Id::of("next"), tk::Sense::clicks());
    });
  }
};

TEST_F(NumberFixture, NonDigitsVanishAndLeavingHoldsTheValue) {
  frame();
  frame({press(tk::Key::Tab)});
  frame({tk::ev::Text{"1"}, tk::ev::Text{"2"}, tk::ev::Text{"a"}, tk::ev::Text{"3"}});
  EXPECT_EQ(text, "123");
  EXPECT_EQ(selection_now(h.ctx, last.id), CharRange::at(3));
  frame({press(tk::Key::Backspace), press(tk::Key::Backspace), press(tk::Key::Backspace),
         tk::ev::Text{"9"}, tk::ev::Text{"9"}, tk::ev::Text{"9"}, tk::ev::Text{"9"}});
  EXPECT_EQ(text, "999");
  frame({press(tk::Key::Tab)});
  frame();
  EXPECT_FALSE(last.has_focus);
  EXPECT_EQ(text, "100");
}

TEST_F(NumberFixture, AnEmptiedBoxStaysEmptyWhenLeft) {
  text = "42";
  frame();
  frame({press(tk::Key::Tab)});
  frame({press(tk::Key::End), press(tk::Key::Backspace), press(tk::Key::Backspace)});
  EXPECT_EQ(text, "");
  frame({press(tk::Key::Tab)});
  frame();
  EXPECT_FALSE(last.has_focus);
  EXPECT_EQ(text, "");
}

TEST_F(NumberFixture, KeysStepAboveTheSignedRange) {
  max = UINT64_MAX;
  text = "9223372036854775808";
  frame();
  frame({press(tk::Key::Tab)});
  frame({press(tk::Key::ArrowUp)});
  EXPECT_EQ(text, "9223372036854775809");
  text = "18446744073709551615";
  frame({press(tk::Key::ArrowUp)});
  EXPECT_EQ(text, "18446744073709551615");
  frame({press(tk::Key::PageDown)});
  EXPECT_EQ(text, "18446744073709551605");
}

TEST(ScrollText, EndPageUpAndHomeMoveByRows) {
  tktest::Harness h;
  std::string text;
  for (int i = 1; i <= 100; ++i)
    text += "line " + std::to_string(i) + "\n";
  text.pop_back();
  const tk::Id id = tk::Id::of("scroll");
  // 20 rows of 13 points, and the 6 the area keeps.
  const tk::Rect rect = tk::Rect::from_size({0, 0}, {300, 20 * 13 + 6});
  auto frame = [&](std::vector<tk::Event> events) {
    float o = 0;
    h.frame(std::move(events), [&](tk::Ui& ui) {
      scroll_text(ui, id, rect, text, palette::kBlack, 13);
      o = scroll_text_offset(ui, id);
    });
    return o;
  };
  EXPECT_EQ(frame({}), 0);
  EXPECT_EQ(frame({press(tk::Key::End)}), 80);
  EXPECT_EQ(frame({press(tk::Key::ArrowDown)}), 80);
  EXPECT_EQ(frame({press(tk::Key::PageUp)}), 61);
  EXPECT_EQ(frame({press(tk::Key::Home)}), 0);
  EXPECT_EQ(frame({press(tk::Key::ArrowDown), press(tk::Key::ArrowDown)}), 1);
}

}  // namespace
}  // namespace skerrydownloadmanager::winui

namespace skerrydownloadmanager::winui {
namespace {

// A held spin arrow steps at the press, after 0.4 s and then every 0.05 s: 14 times in a
// second of frames 1/60 s apart on the harness clock; a click steps once. The frames fall a
// microsecond after the step times, so that rounding in the sums decides no frame.
TEST(SpinBox, HoldRepeatsAndAClickStepsOnce) {
  tktest::Harness h;
  std::string text = "0";
  const tk::Rect r = tk::Rect::from_size({10, 10}, {80, 21});
  const float ax = r.max.x - 10, ay = r.min.y + 4;  // the upper arrow
  auto frame = [&](std::vector<tk::Event> events) {
    h.frame(std::move(events), [&](tk::Ui& ui) { spin_box(ui, r, text, 0, 1000, true, "spin"); });
  };
  frame({tktest::move(ax, ay)});
  frame({down(ax, ay)});
  for (int i = 1; i <= 60; ++i) {
    h.now = double(i) / 60 + 1e-6;
    frame({});
  }
  frame({up(ax, ay)});
  EXPECT_EQ(text, "14");
  h.now = 5;
  frame({down(ax, ay), up(ax, ay)});
  frame({});
  EXPECT_EQ(text, "15");
}

struct FixedClipboard : ClipboardTexts {
  std::string text;
  std::uint64_t ask() override { return 1; }
  std::optional<std::optional<std::string>> answer(std::uint64_t) override {
    return std::optional<std::string>(text);
  }
  std::optional<std::string> last() override { return text; }
};

TEST(EditMenuPaste, KeepsLineFeedsInAMultiLineBoxOnly) {
  auto clipboard = std::make_shared<FixedClipboard>();
  clipboard->text = "a\r\nb\tc\r\n";
  set_clipboard_texts(clipboard);
  ScriptedPopup popup;
  struct Case {
    bool multiline;
    std::string_view want;
  };
  for (const Case c : {Case{true, "a\nb\tc\n"}, Case{false, "a b c"}}) {
    SCOPED_TRACE(c.multiline);
    tktest::Harness h;
    std::string text;
    const tk::Rect r = tk::Rect::from_size({10, 10}, {200, 60});
    auto frame = [&](std::vector<tk::Event> events) {
      h.frame(std::move(events), [&](tk::Ui& ui) {
        if (c.multiline)
          multiline_light(ui, r, text, "m", true);
        else
          edit(ui, tk::Rect::from_size({10, 10}, {200, 21}), text, true, false);
      });
    };
    frame({});
    frame({press(tk::Key::Tab)});
    frame({});
    popup.answers = {choose(EditCmd::paste)};
    frame({press(tk::Key::F10, {.shift = true})});
    EXPECT_TRUE(popup.enabled(4));  // Paste
    EXPECT_EQ(text, c.want);
  }
  set_clipboard_texts(nullptr);
}

}  // namespace
}  // namespace skerrydownloadmanager::winui

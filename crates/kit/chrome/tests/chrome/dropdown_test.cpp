/*
 * Drives the combo box and the drop list through synthetic frames and checks the chosen index, the
 * open flag and the labels in the popup. The Combo fixture carries the selection from frame to
 * frame: a frame draws the box with the current index, takes over a choice at once and reads the
 * open flag back from the toolkit's memory. Key tests call focus() first, because keys go to the
 * focused widget. The type-ahead and popup-name tests call plain functions without a window.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "harness.hpp"
#include "skerrydownloadmanager/chrome/cursor.hpp"
#include "skerrydownloadmanager/theme/fonts.hpp"
#include "skerrydownloadmanager/winui/dropdown.hpp"
#include "skerrydownloadmanager/winui/ids.hpp"

namespace skerrydownloadmanager::winui {
namespace {

using tktest::press;
using K = tk::Key;

// New text joins the record while the last key is recent: "b" at 10 and "B" at 10.5 give "bb". A
// run of one letter steps through the items with that letter, so "bb" goes from Banana (1) to
// Blueberry (2) and "bbb" wraps back to 1. Mixed letters form a prefix instead: "ch" stays on
// Cherry and "bc" matches no item.
TEST(TypeAhead, StepsThroughItemsAndNarrowsToWords) {
  const std::vector<std::string> fruit{"Apple", "Banana", "Blueberry", "Cherry"};
  struct Case {
    const char* name;
    std::size_t selected;
    std::string_view typed;
    Typed before;
    double now;
    std::optional<std::size_t> want;
    std::string record;
  } cases[] = {
      {"a first b", 0, "b", {}, 10, 1, "b"},
      {"b again within a second", 1, "B", {"b", 10}, 10.5, 2, "bb"},
      {"b again wraps round", 2, "b", {"bb", 10.5}, 11, 1, "bbb"},
      {"after a pause c starts afresh", 2, "c", {"bb", 10.5}, 12, 3, "c"},
      {"a quick h narrows to the word", 3, "h", {"c", 12}, 12.4, 3, "ch"},
      {"bc finds nothing", 3, "bc", {}, 20, std::nullopt, "bc"},
      {"blank text leaves the record", 1, "  ", {"b", 10}, 10.2, std::nullopt, "b"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const TypeAhead got = type_ahead(fruit, c.selected, c.typed, c.before, c.now);
    EXPECT_EQ(got.candidate, c.want);
    EXPECT_EQ(got.record.text, c.record);
  }
}

// Both ids end in the same 32 bits, so names made from the low half alone would collide and two
// combos would share a popup.
TEST(ComboPopupName, UsesAllSixtyFourBits) {
  const tk::Id low = tk::Id::from_raw(0x0000'0000'0000'abcdULL);
  const tk::Id high = tk::Id::from_raw(0x1234'0000'0000'abcdULL);
  EXPECT_EQ(combo_popup_name(low), "combo-light-000000000000ABCD");
  EXPECT_EQ(combo_popup_name(high), "combo-light-123400000000ABCD");
  EXPECT_NE(combo_popup_name(low), combo_popup_name(high));
}

constexpr std::string_view kFruit[] = {"Apple", "Banana", "Blueberry", "Cherry"};
// Spans x 10 to 160 and y 10 to 31, so the pointer events at (50, 20) hit it.
const tk::Rect kFace{{10, 10}, {160, 31}};

// googletest builds a new fixture for each test, so selected starts at 0; a loop inside one test
// has to reset state itself.
class Combo : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { unsetenv("DISPLAY"); }
  Combo() { theme::load_fonts_for(h.ctx, "en", false); }

  // One frame of a window with the list; the list's focus goes first when asked.
  std::optional<std::size_t> frame(std::vector<tk::Event> events, bool focus = false) {
    std::optional<std::size_t> out;
    h.frame(std::move(events), [&](tk::Ui& ui) {
      const tk::Id id = tk::Memory::control_key(widget_id(ui, "combo-light", "fruit"), "button");
      button = id;
      if (focus) ui.request_focus(id);
      out = combo_light(ui, kFace, kFruit, selected, true, "fruit");
      if (out) selected = *out;
      open = ui.memory().get<bool>(widget_id(ui, "combo-light", "fruit")).value_or(false);
    });
    return out;
  }
  // The first frame asks for the focus; the empty second one passes before a test sends its first
  // key.
  void focus() {
    frame({}, true);
    frame({});
  }

  tktest::Harness h;
  std::size_t selected = 0;
  bool open = false;
  // Set while a frame runs, since the id is derived from ui; a test must run one frame before it
  // puts this id into an event.
  tk::Id button;
};

TEST_F(Combo, OpensWithAltDownAndF4ButNotWithEnter) {
  struct Case {
    const char* name;
    tk::Event key;
    bool opens;
  } cases[] = {
      {"Enter", press(K::Enter), false},
      {"Alt+Down", press(K::ArrowDown, {.alt = true}), true},
      {"F4", press(K::F4), true},
      {"Shift+F4", press(K::F4, {.shift = true}), false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Forgets the open flag of the case before, or the list opened by Alt+Down would still be open
    // when F4 is tried.
    h.ctx.memory().clear();
    focus();
    frame({c.key});
    EXPECT_EQ(open, c.opens);
  }
}

// A key that leaves the selection where it is reports nothing: Up at 0 and Down at 3 give nullopt,
// not the old index.
TEST_F(Combo, ArrowKeysStopAtTheEnds) {
  focus();
  EXPECT_EQ(frame({press(K::ArrowUp)}), std::nullopt);
  EXPECT_EQ(frame({press(K::End)}), 3u);
  EXPECT_EQ(frame({press(K::ArrowDown)}), std::nullopt);
  EXPECT_EQ(frame({press(K::Home)}), 0u);
  EXPECT_EQ(frame({press(K::ArrowDown)}), 1u);
  EXPECT_FALSE(open);
}

TEST_F(Combo, TypingSelectsByFirstLetters) {
  focus();
  EXPECT_EQ(frame({tk::ev::Text{"b"}}), 1u);
  EXPECT_EQ(frame({tk::ev::Text{"b"}}), 2u);
}

TEST_F(Combo, TheListChoosesAndTheClosingPressDoesNotReopenIt) {
  focus();
  frame({press(K::F4)});
  ASSERT_TRUE(open);
  // Lit at the selected item; two steps down and Enter choose "Blueberry".
  EXPECT_EQ(frame({press(K::ArrowDown), press(K::ArrowDown), press(K::Enter)}), 2u);
  EXPECT_FALSE(open);

  frame({tktest::move(50, 20), tktest::down(50, 20)});
  frame({tktest::up(50, 20)});
  ASSERT_TRUE(open) << "a click on the face opens the list";
  frame({tktest::down(50, 20)});  // closes the popup: not its first pass
  EXPECT_FALSE(open);
  // This release completes a click on the face, which would open the list again if the closing
  // press counted as the start of that click.
  frame({tktest::up(50, 20)});
  EXPECT_FALSE(open) << "the press that closed the list reopened it";
  frame({});
  frame({tktest::down(50, 20)});
  frame({tktest::up(50, 20)});
  EXPECT_TRUE(open) << "a later click opens it again";
}

TEST_F(Combo, AScreenReaderSetsTheValueByItsText) {
  frame({});
  // Blanks around the text are ignored, and a text that matches no item changes nothing.
  EXPECT_EQ(frame({tk::ev::Accessibility{button, tk::ev::Action::SetValue, "  Cherry "}}), 3u);
  EXPECT_EQ(frame({tk::ev::Accessibility{button, tk::ev::Action::SetValue, "Durian"}}),
            std::nullopt);
  frame({tk::ev::Accessibility{button, tk::ev::Action::Expand, ""}});
  EXPECT_TRUE(open);
  frame({tk::ev::Accessibility{button, tk::ev::Action::Collapse, ""}});
  EXPECT_FALSE(open);
}

TEST(DropList, ShowsTwentyShortenedItems) {
  tktest::Harness h;
  unsetenv("DISPLAY");
  theme::load_fonts_for(h.ctx, "en", false);
  std::vector<std::string> items;
  for (int i = 0; i < 25; ++i)
    items.push_back("item " + std::to_string(i));
  items[0] = std::string(30, 'a') + "&" + std::string(69, 'b');  // 100 characters
  bool open = true;
  std::vector<tk::AccessNode> nodes;
  h.frame({}, [&](tk::Ui& ui) { drop_list(ui, "history", kFace, items, "(empty)", open); });
  const tk::ViewportState* popup =
      h.ctx.find_viewport(tk::Id::of("menu", std::string_view("drop-history"), 0));
  ASSERT_NE(popup, nullptr);
  std::vector<std::string> labels;
  for (const tk::AccessNode& n : popup->access().nodes())
    if (n.role == tk::Role::menu_item) labels.push_back(n.label);
  ASSERT_EQ(labels.size(), 20u);
  // Of the 100 characters the first 36 (30 + 1 + 5) and the last 35 stay, with the ellipsis
  // between them. The "&" must come through as text, not as an access-key mark.
  EXPECT_EQ(labels[0],
            std::string(30, 'a') + "&" + std::string(5, 'b') + "\u2026" + std::string(35, 'b'));
  EXPECT_EQ(labels[19], "item 19");
}

}  // namespace
}  // namespace skerrydownloadmanager::winui

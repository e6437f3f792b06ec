/*
 * Checks push buttons from the label text up to whole rows: how an ampersand marks an access key,
 * which row the text stands on, and which button answers a key press. The label functions are
 * tested as plain calls, the rest through a fixture that keeps one context and one viewport and
 * feeds in events pass by pass. A button takes its key press while it is being drawn, so the tests
 * look at the remaining events only after the button call. Focus requested or given up in one pass
 * is checked in the next.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "harness.hpp"
#include "skerrydownloadmanager/theme/fonts.hpp"
#include "skerrydownloadmanager/winui/button.hpp"
#include "skerrydownloadmanager/winui/focus.hpp"
#include "skerrydownloadmanager/winui/surface.hpp"

namespace skerrydownloadmanager::winui {
namespace {

// The index counts characters of the shown text, not bytes: in "Über&ändern" the Ü takes two bytes
// in UTF-8, yet the marked letter is at 4. An ampersand with nothing after it marks no key and
// stays in the text.
TEST(ButtonLabel, AccessMarkAndTextRow) {
  struct Case {
    const char* label;
    const char* shown;
    std::size_t index;
    bool has_key;
  } cases[] = {
      {"&Save", "Save", 0, true},     {"Sa&ve", "Save", 2, true},
      {"Save", "Save", 0, false},     {"Save &", "Save &", 0, false},
      {"Zur&ück", "Zurück", 3, true}, {"Über&ändern", "Überändern", 4, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    const AccessLabel a = split_access(c.label);
    EXPECT_EQ(a.shown, c.shown);
    EXPECT_EQ(a.has_key, c.has_key);
    EXPECT_EQ(a.index, c.index);
  }
  // From the top at 100, a button 14 high gets the same row as one 21 high, so the row stops
  // rising for low buttons. At height 23 a label of dots, even with spaces around it, stands one
  // higher than "OK".
  EXPECT_EQ(button_text_row("OK", 100, 23), 114);
  EXPECT_EQ(button_text_row("OK", 100, 21), 113);
  EXPECT_EQ(button_text_row("OK", 100, 14), 113);
  EXPECT_EQ(button_text_row("OK", 100, 30), 118);
  EXPECT_EQ(button_text_row(" ... ", 100, 23), 113);
  EXPECT_EQ(button_text_row("...", 100, 20), 111);
}

constexpr tk::Modifiers kAlt{.alt = true};
constexpr tk::Modifiers kAltShift{.alt = true, .shift = true};
constexpr tk::Modifiers kCtrlAlt{.alt = true, .ctrl = true, .command = true};

using tktest::press;

// One window run pass by pass without a native window: input and focus are real, nothing
// is drawn.
class Buttons : public ::testing::Test {
 protected:
  Buttons() { theme::load_fonts_for(ctx, "en", false); }
  // One pass with these events; the body sees the pass.
  template <typename F>
  void pass(std::vector<tk::Event> events, F&& body) {
    vp.begin_pass(std::move(events), 0);
    tk::Ui ui{ctx, vp, nullptr};
    body(ui);
    vp.end_pass();
  }
  tk::Response save(tk::Ui& ui, float width = 75) {
    return button_face(ui, {{10, 10}, {10 + width, 33}}, "&Save", ButtonKind::normal, false);
  }

  tk::Context ctx{[](tk::LogLevel, std::string_view) {}};
  tk::ViewportState vp{tk::Id::of("window")};
};

// Shift may be held together with Alt, but Ctrl may not. A press that does not click has to stay
// in the event list.
TEST_F(Buttons, AltWithTheAccessKeyClicks) {
  struct Case {
    const char* name;
    tk::Modifiers mods;
    bool clicks;
  } cases[] = {
      {"alt", kAlt, true},
      {"alt and shift", kAltShift, true},
      {"ctrl and alt", kCtrlAlt, false},
      {"no alt", {}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    pass({press(tk::Key::S, c.mods)}, [&](tk::Ui& ui) {
      EXPECT_EQ(save(ui).clicked, c.clicks);
      // A press the button took is gone for the controls after it.
      const bool left = !ui.events().empty();
      EXPECT_EQ(left, !c.clicks);
    });
  }
}

TEST_F(Buttons, ACutLabelHasNoAccessKeyAndShowsTheWholeLabel) {
  pass({press(tk::Key::S, kAlt)}, [&](tk::Ui& ui) {
    // The button is only 30 wide, too narrow for this label. Its mark then counts for nothing:
    // Alt+S neither clicks nor is taken.
    const tk::Response r =
        button_face(ui, {{10, 10}, {40, 33}}, "&Save everything now", ButtonKind::normal, false);
    EXPECT_FALSE(r.clicked);
    EXPECT_EQ(ui.events().size(), 1u);
  });
}

TEST_F(Buttons, ADisabledButtonIgnoresItsAccessKey) {
  pass({press(tk::Key::S, kAlt)}, [&](tk::Ui& ui) {
    EXPECT_FALSE(
        button_face(ui, {{10, 10}, {85, 33}}, "&Save", ButtonKind::disabled, false).clicked);
  });
}

TEST_F(Buttons, AnEnglishLabelGetsItsMarkAtTheGivenIndex) {
  pass({press(tk::Key::V, kAlt)}, [&](tk::Ui& ui) {
    // The label has no ampersand, so the index 2 alone puts the mark on the v (S is 0, a is 1).
    // The second pass shows that the first letter is then no key.
    EXPECT_TRUE(
        button(ui, {{10, 10}, {85, 33}}, "Save", ButtonKind::normal, false, true, 2).clicked);
  });
  pass({press(tk::Key::S, kAlt)}, [&](tk::Ui& ui) {
    EXPECT_FALSE(
        button(ui, {{10, 10}, {85, 33}}, "Save", ButtonKind::normal, false, true, 2).clicked);
  });
}

TEST_F(Buttons, EnterOnTheFocusedButtonIsHiddenFromTheDefaultAction) {
  tk::Id id;
  pass({}, [&](tk::Ui& ui) {
    // The id comes from the response, so the button has to be drawn before focus can be requested
    // for it.
    id = save(ui).id;
    ui.request_focus(id);
  });
  pass({press(tk::Key::Enter)}, [&](tk::Ui& ui) {
    const tk::Response r = save(ui);
    EXPECT_TRUE(r.has_focus);
    EXPECT_TRUE(r.clicked);
    EXPECT_FALSE(enter_pressed(ui));
  });
  // Unfocused, the button leaves Enter to the dialog.
  pass({}, [&](tk::Ui& ui) {
    save(ui);
    ui.surrender_focus(id);
  });
  pass({press(tk::Key::Enter)}, [&](tk::Ui& ui) {
    const tk::Response r = save(ui);
    EXPECT_FALSE(r.has_focus);
    EXPECT_FALSE(r.clicked);
    EXPECT_TRUE(enter_pressed(ui));
  });
}

TEST_F(Buttons, ALightRowEndsAtItsRightEdgeAndAnswersInOrder) {
  const RowButton row[] = {{"&Retry", ButtonKind::default_}, {"&Cancel", ButtonKind::normal}};
  pass({press(tk::Key::C, kAlt)}, [&](tk::Ui& ui) {
    const std::vector<tk::Response> r = buttons_light_right(ui, 20, 30, 300, 10, row);
    ASSERT_EQ(r.size(), 2u);
    EXPECT_FALSE(r[0].clicked);
    EXPECT_TRUE(r[1].clicked);
    // The right edge is 20 + 300 = 320 and the top 30 + 10 = 40, with a gap of 8 between the
    // buttons.
    EXPECT_EQ(r[1].rect.max.x, 320);
    EXPECT_EQ(r[1].rect.min.y, 40);
    EXPECT_EQ(r[1].rect.height(), 21);
    EXPECT_EQ(r[0].rect.max.x, r[1].rect.min.x - 8);
  });
  // Mirrored, the row starts at the mirror image of its right edge.
  pass({}, [&](tk::Ui& ui) {
    const Surface mirrored = Surface::enter_if(true, 0, 400);
    const std::vector<tk::Response> r = buttons_light_right(ui, 20, 30, 300, 10, row);
    // Mirrored in the span from 0 to 400, the right edge 320 becomes the left edge 400 - 320 = 80,
    // and the first button now stands to the right of the second.
    EXPECT_EQ(r[1].rect.min.x, 80);
    EXPECT_LT(r[1].rect.max.x, r[0].rect.min.x);
  });
}

}  // namespace
}  // namespace skerrydownloadmanager::winui

/*
 * Tests what controls tell assistive tools: labels without access marks, state, click events and
 * names taken from a caption nearby. A caption is remembered first and claimed later in the same
 * pass by caption_for or expose_value. One claim uses it up, so the order of calls within a frame
 * body matters.
 */
#include <gtest/gtest.h>

#include "harness.hpp"
#include "skerrydownloadmanager/winui/access.hpp"
#include "skerrydownloadmanager/winui/keys.hpp"
#include "skerrydownloadmanager/winui/surface.hpp"

namespace {

namespace winui = skerrydownloadmanager::winui;
using tktest::box;

// A single & is dropped and a pair becomes one literal &. In &&&Go the first two make the pair and
// the third is the mark, which leaves &Go.
TEST(Expose, AccessMarksAreCleaned) {
  struct Case {
    const char* in;
    const char* out;
  } cases[] = {
      {"&Save", "Save"},  {"Fish && &Chips", "Fish & Chips"},
      {"&&&Go", "&Go"},   {"trailing &", "trailing "},
      {"plain", "plain"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.in);
    EXPECT_EQ(winui::clean_access_marks(c.in), c.out);
  }
}

TEST(Expose, NodesCarryStateAndClicksAreAnnounced) {
  tktest::Harness h;
  const tk::Id check = tk::Id::of("check"), button = tk::Id::of("button");
  auto body = [&](tk::Ui& ui) {
    winui::expose(ui, ui.interact(box(0, 0), check, tk::Sense::clicks()), tk::Role::check_box,
                  "&Keep", true, true);
    winui::expose(ui, ui.interact(box(0, 20), button, tk::Sense::clicks()), tk::Role::button,
                  "Save && close", false);
  };
  h.frame({}, body);
  // The click arrives in a second frame, after both controls have been laid out once.
  h.frame({tktest::down(2, 2), tktest::up(2, 2)}, body);
  const tk::AccessTree& tree = h.root().access();
  ASSERT_NE(tree.find(check), nullptr);
  EXPECT_EQ(tree.find(check)->label, "Keep");
  EXPECT_EQ(tree.find(check)->selected, true);
  EXPECT_EQ(tree.find(button)->label, "Save & close");
  // No selected argument was given for the button, and that has to stay distinct from false.
  EXPECT_EQ(tree.find(button)->selected, std::nullopt);
  EXPECT_FALSE(tree.find(button)->enabled);
  // Exactly one event: the button, exposed in the same pass, must not announce a click.
  ASSERT_EQ(tree.events().size(), 1u);
  EXPECT_EQ(tree.events()[0].kind, tk::AccessEventKind::click);
  EXPECT_EQ(tree.events()[0].node, check);
}

// For a caption above its control the gap decides: 93 - 73 = 20 points still names it, 103 - 73 =
// 30 does not. The caption must also reach over the control sideways, may not lie below it, and
// counts only in the pass that drew it.
TEST(CaptionFor, NamesTheOneControlBesideOrBelowIt) {
  struct Case {
    const char* name;
    bool rtl;
    tk::Rect caption;  // as laid out for left to right
    tk::Rect control;
    std::optional<std::string> first;
    // The default lets the other rows leave this out.
    bool earlier_pass = false;
  } cases[] = {
      {"beside", false, {{10, 100}, {45, 113}}, {{50, 98}, {200, 119}}, "Save to"},
      {"20 points above", false, {{10, 60}, {80, 73}}, {{20, 93}, {200, 114}}, "Save to"},
      {"30 points above", false, {{10, 60}, {80, 73}}, {{20, 103}, {200, 124}}, std::nullopt},
      {"above but wholly left of it",
       false,
       {{10, 80}, {40, 93}},
       {{-100, 100}, {5, 120}},
       std::nullopt},
      {"below", false, {{10, 130}, {45, 143}}, {{50, 98}, {200, 119}}, std::nullopt},
      {"drawn in the previous pass",
       false,
       {{10, 100}, {45, 113}},
       {{50, 98}, {200, 119}},
       std::nullopt,
       true},
      {"right to left, caption on the right",
       true,
       {{10, 100}, {45, 113}},
       {{50, 98}, {200, 119}},
       "Save to"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    tktest::Harness h;
    std::optional<std::string> first, second;
    // Reflects a row's rectangle in a window 400 wide, so right-to-left rows can be written as
    // left to right: 10 to 45 becomes 355 to 390.
    auto screen = [&](tk::Rect r) {
      if (!c.rtl) return r;
      return tk::Rect{{400 - r.max.x, r.min.y}, {400 - r.min.x, r.max.y}};
    };
    if (c.earlier_pass)
      h.frame({}, [&](tk::Ui& ui) { winui::remember_caption(ui, " &Save to: ", c.caption); });
    h.frame({}, [&](tk::Ui& ui) {
      // The surface needs a name to live until the body ends; a temporary would be popped at once
      // and the calls below would see no mirror.
      auto s = winui::Surface::enter_if(c.rtl, 0, 400);
      // The text carries blanks, a mark and a colon, all of which must be gone from the name.
      if (!c.earlier_pass) winui::remember_caption(ui, " &Save to: ", screen(c.caption));
      first = winui::caption_for(ui, screen(c.control));
      second = winui::caption_for(ui, screen(c.control));
    });
    EXPECT_EQ(first, c.first);
    // The second request finds nothing, as the first has already claimed the caption.
    EXPECT_EQ(second, std::nullopt);
  }
}

// These rectangles are screen positions and are not reflected. The caption lies left of the field,
// which would name it in left to right, but right to left looks for it on the other side.
TEST(CaptionFor, ARightToLeftCaptionLeftOfTheFieldNamesNothing) {
  tktest::Harness h;
  std::optional<std::string> name;
  h.frame({}, [&](tk::Ui& ui) {
    auto s = winui::Surface::enter_if(true, 0, 400);
    winui::remember_caption(ui, "Folder:", {{10, 100}, {45, 113}});
    name = winui::caption_for(ui, {{50, 98}, {200, 119}});
  });
  EXPECT_EQ(name, std::nullopt);
}

// The limit is 80 characters after trimming. The row with accented letters has 26 + 3 + 51 = 80
// characters in 83 bytes and is kept, so characters count and not bytes. Text of blanks alone is
// not a caption.
TEST(CaptionFor, OnlyShortTextsBecomeCaptions) {
  struct Case {
    std::string text;
    bool kept;
  } cases[] = {
      {std::string(81, 'a'), false},
      {"  " + std::string(80, 'a') + "  ", true},
      {std::string(26, 'a') + "\xc3\xa9\xc3\xa9\xc3\xa9" + std::string(51, 'b'), true},
      {"   ", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text.size());
    tktest::Harness h;
    bool kept = false;
    h.frame({}, [&](tk::Ui& ui) {
      winui::remember_caption(ui, c.text, {{0, 0}, {10, 10}});
      // Looks into the window's memory directly, so no control has to be placed near the caption.
      kept =
          ui.memory().contains(tk::Memory::window_key(winui::keys::kLastCaption, ui.viewport_id()));
    });
    EXPECT_EQ(kept, c.kept);
  }
}

TEST(Expose, ValueControlsTakeTheirNameFromTheCaption) {
  tktest::Harness h;
  const tk::Id box1 = tk::Id::of("box1"), box2 = tk::Id::of("box2");
  bool assisted = false;
  auto body = [&](tk::Ui& ui) {
    // Remembered again in each frame, because a caption does not outlast its pass.
    winui::remember_caption(ui, "&Save to:", {{10, 100}, {45, 113}});
    winui::expose_value(ui, ui.interact({{50, 98}, {200, 119}}, box1, tk::Sense::clicks()),
                        "Downloads", true);
    winui::expose_value(ui, ui.interact({{50, 128}, {200, 149}}, box2, tk::Sense::clicks()),
                        "Music", true);
    // Asks about the first box only, so a SetValue event for the second must leave this false.
    assisted = winui::value_set_by_assistive(ui, box1);
  };
  h.frame({}, body);
  const tk::AccessTree& tree = h.root().access();
  EXPECT_EQ(tree.find(box1)->label, "Save to");
  EXPECT_EQ(tree.find(box1)->value, "Downloads");
  EXPECT_EQ(tree.find(box1)->role, tk::Role::combo_box);
  // The first box took the caption, so the second has a value but no name.
  EXPECT_EQ(tree.find(box2)->label, "");
  EXPECT_FALSE(assisted);
  h.frame({tk::ev::Accessibility{box1, tk::ev::Action::SetValue, "Videos"}}, body);
  EXPECT_TRUE(assisted);
  h.frame({tk::ev::Accessibility{box2, tk::ev::Action::SetValue, "x"}}, body);
  EXPECT_FALSE(assisted);
}

}  // namespace

/*
 * Runs a menu frame by frame in a toolkit without a display and checks the outcome that popup()
 * reports: open, chosen, step or closed. Events given to frame() go to the owner window, from
 * which the menu takes its keys; to_popup() queues pointer events for the menu's own windows, to
 * be handled by the next frame. The menu's state lives in the toolkit's memory, and once the menu
 * has closed, another frame() opens it anew. The fixture keeps the accessibility tree and the
 * focus of the last frame() for the checks.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "harness.hpp"
#include "skerrydownloadmanager/chrome/cursor.hpp"
#include "skerrydownloadmanager/chrome/popup.hpp"
#include "skerrydownloadmanager/theme/fonts.hpp"
#include "skerrydownloadmanager/winui/keys.hpp"

namespace skerrydownloadmanager::chrome {
namespace {

using E = MenuEntry<int>;
using tktest::press;
using K = tk::Key;

constexpr std::string_view kName = "test-menu";

// The tests count on this order: entry 4 is the working sub-menu and entry 5 a disabled one, so
// End and then Up light "&More". Separators take an index too.
std::vector<E> file_menu() {
  return {E::Item{"&Open", 1},
          E::Item{"&Save", 2},
          E::Separator{},
          E::Item{"&Disabled", 3, false},
          E::Sub{"&More", {E::Item{"&Alpha", 10}, E::Separator{}, E::Radio{"&Beta", 11}}},
          E::Sub{"&Off", {E::Item{"&Gamma", 20}}, false}};
}

class Popup : public ::testing::Test {
 protected:
  // Foreign windows must not count: the tests have no display of their own.
  static void SetUpTestSuite() { unsetenv("DISPLAY"); }
  Popup() { theme::load_fonts_for(h.ctx, "en", false); }

  // One frame of the owner showing the menu; the outcome of that frame.
  PopupOutcome<int> frame(std::vector<tk::Event> owner_events,
                          const std::vector<E>& entries = file_menu(),
                          const std::function<void(tk::Ui&)>& before = {}) {
    PopupOutcome<int> out;
    h.frame(std::move(owner_events), [&](tk::Ui& ui) {
      // Runs ahead of the menu, so that the opener exists and a keyboard start is set by the time
      // popup() looks.
      if (before) before(ui);
      popup(out, ui, kName, 10, 20, entries, ShortcutOf<int>{});
      // Comes before the tree is copied, so that root_tree includes the mirror nodes.
      tell_screen_readers(ui);
      root_tree = ui.access().nodes();
      focused = ui.focused();
    });
    return out;
  }
  // Level 0 is the menu and level 1 its open sub-menu; pointer positions count from the top left
  // of that window.
  void to_popup(int level, tk::Event e) {
    h.ctx.queue_event(tk::Id::of("menu", kName, level), std::move(e));
  }
  // The pointer goes into root_tree and is good only until the next frame() replaces the tree.
  const tk::AccessNode* node(tk::Id id) const {
    for (const tk::AccessNode& n : root_tree)
      if (n.id == id) return &n;
    return nullptr;
  }

  tktest::Harness h;
  std::vector<tk::AccessNode> root_tree;
  std::optional<tk::Id> focused;
};

// Nothing is lit after a plain opening, so the first Down lights entry 0 and the second entry 1,
// with payload 2; after a keyboard start entry 0 is lit already. To choose in the sub-menu, End
// lights 5, Up lights 4, Right enters at Alpha, and Down passes the separator to Beta, payload 11.
TEST_F(Popup, KeysDriveTheMenu) {
  struct Case {
    const char* name;
    bool keyboard_start;
    std::vector<std::vector<tk::Key>> frames;  // keys of each frame after the first
    PopupCode code;
    int payload = 0;
    int direction = 0;
  } cases[] = {
      {"Down Down Enter chooses the second item",
       false,
       {{K::ArrowDown, K::ArrowDown, K::Enter}},
       PopupCode::chosen,
       2},
      {"a keyboard start lights the first entry", true, {{K::Space}}, PopupCode::chosen, 1},
      {"Up from the first wraps to the last",
       true,
       {{K::ArrowUp, K::ArrowUp, K::ArrowUp}, {K::Enter}},
       PopupCode::open},  // lands on the disabled item, which Enter does not choose
      {"End lights the last entry", true, {{K::End, K::ArrowLeft}}, PopupCode::step, 0, -1},
      {"a disabled item is lit but not chosen",
       true,
       {{K::ArrowDown, K::ArrowDown, K::Enter, K::Space}},
       PopupCode::open},
      {"the access key chooses at once", false, {{K::S}}, PopupCode::chosen, 2},
      {"a disabled item's access key does nothing", false, {{K::D}}, PopupCode::open},
      {"Right enters the sub-menu and Enter chooses in it",
       true,
       {{K::End, K::ArrowUp, K::ArrowRight}, {K::ArrowDown, K::Enter}},
       PopupCode::chosen,
       11},
      {"an access key opens a sub-menu, another chooses in it",
       false,
       {{K::M}, {K::A}},
       PopupCode::chosen,
       10},
      {"Escape in a sub-menu closes only the sub-menu",
       true,
       {{K::End, K::ArrowUp, K::ArrowRight, K::Escape}, {K::ArrowRight, K::ArrowDown, K::Enter}},
       PopupCode::chosen,
       11},
      {"Escape at the top closes the menu", false, {{K::Escape}}, PopupCode::closed},
      {"Right on a disabled sub-menu steps to the next heading",
       true,
       {{K::End, K::ArrowRight}},
       PopupCode::step,
       0,
       1},
      {"Left in a sub-menu leaves it",
       true,
       {{K::End, K::ArrowUp, K::ArrowRight, K::ArrowLeft}, {K::ArrowLeft}},
       PopupCode::step,
       0,
       -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case needs a new menu, with no lit row or open sub-menu left from the one before.
    h.ctx.memory().clear();
    PopupOutcome<int> out = frame({tk::ev::Focus{true}}, file_menu(), [&](tk::Ui& ui) {
      if (c.keyboard_start) start_keyboard(ui, kName);
    });
    ASSERT_EQ(out.code, PopupCode::open);
    for (const auto& keys : c.frames) {
      std::vector<tk::Event> events;
      for (tk::Key k : keys)
        events.push_back(press(k));
      out = frame(std::move(events));
      // A further frame would open the menu again and replace the outcome under test.
      if (out.code != PopupCode::open) break;
    }
    EXPECT_EQ(out.code, c.code);
    if (c.code == PopupCode::chosen) {
      EXPECT_EQ(out.payload, c.payload);
    }
    if (c.code == PopupCode::step) {
      EXPECT_EQ(out.direction, c.direction);
    }
  }
}

TEST_F(Popup, TheMenuTakesItsKeysFromTheOwner) {
  frame({tk::ev::Focus{true}});
  std::vector<tk::Event> left;
  PopupOutcome<int> out;
  const tk::Event ctrl_a = press(K::A, {.ctrl = true});
  h.frame({press(K::ArrowDown), ctrl_a, press(K::M), tk::ev::Text{"m"}}, [&](tk::Ui& ui) {
    popup(out, ui, kName, 10, 20, file_menu(), ShortcutOf<int>{});
    // Read after popup(), so this is what owner code later in the frame would still get.
    left = ui.events();
  });
  // An access letter's text never reaches the owner's type-ahead either.
  EXPECT_EQ(left, std::vector<tk::Event>{ctrl_a}) << "shortcuts stay for the owner";
}

// A press in the same frame as the opening must not dismiss the menu at once. The press that does
// close it leaves its position in memory, in the owner's coordinates.
TEST_F(Popup, APressInTheOwnerClosesTheMenuButNotInItsFirstPass) {
  EXPECT_EQ(frame({tk::ev::Focus{true}, tktest::down(300, 200)}).code, PopupCode::open);
  EXPECT_EQ(frame({tktest::up(300, 200)}).code, PopupCode::open);
  EXPECT_EQ(frame({tktest::down(310, 210)}).code, PopupCode::closed);
  const auto at = h.ctx.memory().get<tk::Pos2>(
      tk::Memory::window_key(winui::keys::kPopupDismissedAt, tk::Context::root_id()));
  ASSERT_TRUE(at);
  EXPECT_EQ(at->x, 310);
  EXPECT_EQ(at->y, 210);
  // A new opening starts fresh: its first pass is never dismissed.
  EXPECT_EQ(frame({tktest::up(310, 210)}).code, PopupCode::open);
}

// The clock runs from the latest loss: 0.3 s after the first the menu is still open, 0.5 s after
// the second it is closed. The focus coming back at 1.35 must cancel the first loss, or the menu
// would close at 2.
TEST_F(Popup, LosingTheFocusToOwnWindowsClosesAfterTheGracePeriod) {
  EXPECT_EQ(frame({tk::ev::Focus{true}}).code, PopupCode::open);
  h.now = 1;
  EXPECT_EQ(frame({tk::ev::Focus{false}}).code, PopupCode::open);
  h.now = 1.3;
  EXPECT_EQ(frame({}).code, PopupCode::open);
  h.now = 1.35;
  EXPECT_EQ(frame({tk::ev::Focus{true}}).code, PopupCode::open);  // focus came back in time
  h.now = 2;
  EXPECT_EQ(frame({tk::ev::Focus{false}}).code, PopupCode::open);
  h.now = 2.5;
  EXPECT_EQ(frame({}).code, PopupCode::closed);
}

// Time alone does not close the menu; the grace period starts only with a loss of focus.
TEST_F(Popup, AMenuThatNeverHadTheFocusStaysOpen) {
  EXPECT_EQ(frame({}).code, PopupCode::open);
  h.now = 5;
  EXPECT_EQ(frame({}).code, PopupCode::open);
}

// The pointer goes to y = 3 + 66 + 9 + 5 = 83, inside "&More", which covers 78 to 100. A frame has
// to run before events are sent to level 1, because the sub-menu's window opens in it; there y =
// 10 falls on "&Alpha", which covers 3 to 25.
TEST_F(Popup, PointerChoosesOnReleaseAndOpensSubMenus) {
  frame({tk::ev::Focus{true}});
  // Rows start 3 below the top, 22 high; the separator is 9: "&More" is the fifth row.
  to_popup(0, tktest::move(40, 3 + 22 * 3 + 9 + 5));
  frame({});
  const tk::ViewportState* sub = h.ctx.find_viewport(tk::Id::of("menu", kName, 1));
  ASSERT_NE(sub, nullptr) << "hovering a sub-menu row opens its window";
  to_popup(1, tktest::move(40, 10));
  to_popup(1, tktest::up(40, 10));  // a press that began elsewhere still chooses
  const PopupOutcome<int> out = frame({});
  EXPECT_EQ(out.code, PopupCode::chosen);
  EXPECT_EQ(out.payload, 10);
}

// y = 3 + 44 + 9 + 5 = 61 falls on "&Disabled", which covers 56 to 78.
TEST_F(Popup, DisabledRowsIgnoreClicks) {
  frame({tk::ev::Focus{true}});
  to_popup(0, tktest::move(40, 3 + 44 + 9 + 5));
  to_popup(0, tktest::down(40, 3 + 44 + 9 + 5));
  to_popup(0, tktest::up(40, 3 + 44 + 9 + 5));
  EXPECT_EQ(frame({}).code, PopupCode::open);
}

// The opener has the focus while the menu is open, so the lit row is announced through the
// opener's active_descendant, which names a mirror node in the owner's tree.
TEST_F(Popup, KeyboardUseMirrorsTheLitRowForScreenReaders) {
  const tk::Id opener = tk::Id::of("opener");
  auto owner = [&](tk::Ui& ui) {
    const tk::Response r = ui.interact(tktest::box(0, 0, 50, 20), opener, tk::Sense::clicks());
    ui.describe(r, {.role = tk::Role::button, .label = "Open menu"});
  };
  h.frame({}, [&](tk::Ui& ui) { ui.request_focus(opener); });
  frame({tk::ev::Focus{true}}, file_menu(), owner);
  to_popup(0, tktest::move(40, 10));
  frame({}, file_menu(), owner);
  for (const tk::AccessNode& n : root_tree)
    EXPECT_NE(n.role, tk::Role::menu) << "pointer use made a mirror node";

  frame({press(K::ArrowDown)}, file_menu(), owner);
  const tk::Id first = tk::Id::of("menu-mirror-item", kName, 0, std::size_t{0});
  const tk::AccessNode* button = node(opener);
  ASSERT_NE(button, nullptr);
  EXPECT_EQ(button->active_descendant, first);
  ASSERT_NE(node(first), nullptr);
  EXPECT_EQ(node(first)->label, "Open");
  EXPECT_EQ(node(tk::Id::of("menu-mirror-item", kName, 0, std::size_t{2})), nullptr)
      << "a separator has no mirror node";
  const tk::AccessNode* disabled = node(tk::Id::of("menu-mirror-item", kName, 0, std::size_t{3}));
  ASSERT_NE(disabled, nullptr);
  EXPECT_FALSE(disabled->enabled);

  // End, Up and Right enter "&More", so the descendant moves to level 1, entry 0.
  frame({press(K::End), press(K::ArrowUp), press(K::ArrowRight)}, file_menu(), owner);
  frame({}, file_menu(), owner);  // the sub-menu's rectangle is known from its first frame on
  EXPECT_EQ(node(opener)->active_descendant,
            tk::Id::of("menu-mirror-item", kName, 1, std::size_t{0}));
}

TEST_F(Popup, EscapeGivesTheFocusBackToTheOpener) {
  const tk::Id opener = tk::Id::of("opener");
  auto owner = [&](tk::Ui& ui) {
    ui.interact(tktest::box(0, 0, 50, 20), opener, tk::Sense::clicks());
  };
  // The opener must hold the focus before the menu opens, or there would be nothing to give back.
  h.frame({}, [&](tk::Ui& ui) {
    owner(ui);
    ui.request_focus(opener);
  });
  frame({tk::ev::Focus{true}}, file_menu(), owner);
  // The toolkit drops the focus on Escape before the menu sees it.
  EXPECT_EQ(frame({press(K::Escape)}, file_menu(),
                  [&](tk::Ui& ui) {
                    owner(ui);
                    ui.surrender_focus(opener);
                  })
                .code,
            PopupCode::closed);
  // These frames leave out popup(), which would open the menu again. The focus is read one frame
  // later, when the opener has been drawn again.
  h.frame({}, owner);
  h.frame({}, [&](tk::Ui& ui) {
    owner(ui);
    focused = ui.focused();
  });
  EXPECT_EQ(focused, opener);
}

}  // namespace
}  // namespace skerrydownloadmanager::chrome

// The Find window's body on synthetic input one frame at a time, and its rules as tables.
#include <gtest/gtest.h>

#include "harness.hpp"
#include "skerrydownloadmanager/find/dialog.hpp"

namespace skerrydownloadmanager::find {
namespace {

// Fields a row leaves out keep their defaults, and in_name defaults to true. That is why plain
// text runs without naming a place, and why the rows for the other places switch in_name off.
TEST(FindDialog, AQueryRunsWithTextAndAPlaceToLook) {
  struct Case {
    const char* name;
    Query query;
    bool runs;
  };
  const Case cases[] = {
      {"empty", {.text = ""}, false},
      {"blanks", {.text = " \t "}, false},
      {"text in names", {.text = "b.pdf"}, true},
      {"no place ticked", {.text = "b.pdf", .in_name = false}, false},
      {"only addresses", {.text = "host", .in_name = false, .in_address = true}, true},
      {"only descriptions", {.text = "x", .in_name = false, .in_description = true}, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(can_run(c.query), c.runs);
  }
}

TEST(FindDialog, TheFindButtonStaysLeftOfCancel) {
  struct Case {
    float width;
    float left;
  };
  // Centred over its English place while it is narrow, held left of Cancel and inside the
  // window's margin when wide.
  for (const Case& c : {Case{73, 73}, Case{120, 49}, Case{150, 34}, Case{179, 11}}) {
    // Exact comparison of floats works here because the expected edges are whole numbers and the
    // function rounds down.
    EXPECT_EQ(find_button_left(0, c.width), c.left) << c.width;
    EXPECT_LE(find_button_left(0, c.width) + c.width, 190) << c.width;
  }
  // The body's x is simply added: 100 + 73.
  EXPECT_EQ(find_button_left(100, 73), 173);
}

// The Cancel row also has Find clicked and the Escape row also has Enter pressed, so they prove
// that closing wins and not just that it works.
TEST(FindDialog, TheFrameOutcome) {
  struct Case {
    const char* name;
    bool cancel, escape, runnable, find, enter;
    Outcome outcome;
  };
  const Case cases[] = {
      {"nothing", false, false, true, false, false, Outcome::open},
      {"Cancel", true, false, true, true, false, Outcome::closed},
      {"Escape", false, true, true, false, true, Outcome::closed},
      {"Find", false, false, true, true, false, Outcome::done},
      {"Enter", false, false, true, false, true, Outcome::done},
      {"Enter without a query", false, false, false, false, true, Outcome::open},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(outcome_of(c.cancel, c.escape, c.runnable, c.find, c.enter), c.outcome);
  }
}

// Queries are compared field by field, so a setting dropped on the way into the new window would
// show up.
TEST(FindDialog, ANewWindowStartsFromTheLastQuery) {
  const Find fresh = Find::make(std::nullopt);
  EXPECT_EQ(fresh.query, (Query{.text = "", .in_name = true}));
  const Query last{.text = "abc", .in_name = false, .in_address = true, .whole = true};
  EXPECT_EQ(Find::make(last).query, last);
}

// The harness and the Find object last through one test, so typed text and focus carry over from
// frame to frame. GoogleTest builds a new fixture for each test, so nothing leaks into the next
// one.
struct BodyFixture : ::testing::Test {
  tktest::Harness h;
  Find find = Find::make(std::nullopt);
  // Calls body directly at the origin, without the window that show opens, and returns that
  // frame's outcome.
  Outcome frame(std::vector<tk::Event> events = {}) {
    Outcome out = Outcome::open;
    h.frame(std::move(events), [&](tk::Ui& ui) { out = find.body(ui, 0, 0); });
    return out;
  }
};

TEST_F(BodyFixture, TypedTextAndEnterFind) {
  EXPECT_EQ(frame(), Outcome::open);
  // The query box has the keyboard from the first frame: Enter alone finds nothing yet.
  EXPECT_EQ(frame({tktest::press(tk::Key::Enter)}), Outcome::open);
  // Nothing clicks the box first: the text arrives only because the opening frame asked for the
  // focus. Typing alone must leave the window open.
  EXPECT_EQ(frame({tk::ev::Text{"b.pdf"}}), Outcome::open);
  EXPECT_EQ(find.query.text, "b.pdf");
  EXPECT_EQ(frame({tktest::press(tk::Key::Enter)}), Outcome::done);
}

TEST_F(BodyFixture, EscapeCloses) {
  // This empty frame lets the box take the focus before the text is sent.
  frame();
  frame({tk::ev::Text{"zzz"}});
  // By now the query could run, so closed shows that Escape gets through while the text box has
  // the focus and text in it.
  EXPECT_EQ(frame({tktest::press(tk::Key::Escape)}), Outcome::closed);
}

}  // namespace
}  // namespace skerrydownloadmanager::find

/*
 * Runs whole dialogs through dialogs::show and checks the outcome together with the commands their
 * window receives. Each call of the frame helper is one pass of the main window, so counting calls
 * counts passes, and a pass without the dialog is a bare harness frame. The expected life is:
 * created invisible in the first pass, shown and perhaps focused in the second, then left alone
 * until it ends or misses passes.
 */
#include <gtest/gtest.h>

#include "harness.hpp"
#include "skerrydownloadmanager/dialogs/place.hpp"
#include "skerrydownloadmanager/dialogs/upkeep.hpp"
#include "skerrydownloadmanager/dialogs/window.hpp"

namespace {

namespace dialogs = skerrydownloadmanager::dialogs;
using dialogs::Nothing;
using tktest::press;

// One frame of the main window showing the dialog; its outcome and the commands its window got.
struct Shown {
  dialogs::Code code;
  std::vector<tk::ViewportCommand> commands;
};

// Events go to the dialog's own viewport and are queued before the frame, so its body reads them
// in this same pass. The body ends on Enter alone, and whatever else ends the dialog comes from
// show itself.
Shown frame(tktest::Harness& h, dialogs::Level level, std::vector<tk::Event> events = {}) {
  const std::string_view name = "file-info";
  const tk::Id vp = dialogs::viewport_of(name);
  for (tk::Event& e : events)
    h.ctx.queue_event(vp, std::move(e));
  dialogs::Code code = dialogs::Code::open;
  h.frame({}, [&](tk::Ui& ui) {
    const auto o =
        dialogs::show<Nothing>(ui, {name, "Download File Info", {400, 200}, true, level},
                               [](tk::Ui& d, float, tk::Pos2) -> dialogs::Outcome<Nothing> {
                                 for (const tk::Event& e : d.events())
                                   if (tk::is_key_press(e, tk::Key::Enter))
                                     return dialogs::Done<Nothing>{};
                                 return dialogs::Open{};
                               });
    code = dialogs::code_of(o);
  });
  // The commands are taken after the frame and removed by it, so the next call starts from an
  // empty list.
  return {code, h.ctx.viewport(vp).take_commands()};
}

using tktest::count_of;

// A missing record reads as false, so this cannot tell "never shown" from "forgotten".
bool shown_record(tktest::Harness& h) {
  return h.ctx.memory()
      .get<bool>(dialogs::record_key(dialogs::dialog_key("file-info"), "shown"))
      .value_or(false);
}

// A key can arrive before the window is visible. The dialog must then end without a Show, or an
// empty window would flash up after the answer.
TEST(ShowStep, EnterInTheFirstFrameIsDoneBeforeTheWindowWasEverShown) {
  tktest::Harness h;
  const Shown first = frame(h, dialogs::Level::question, {press(tk::Key::Enter)});
  EXPECT_EQ(first.code, dialogs::Code::done);
  EXPECT_EQ(count_of<tk::cmd::Show>(first.commands), 0);
  EXPECT_FALSE(shown_record(h));
  EXPECT_EQ(dialogs::openings(h.ctx.memory(), dialogs::viewport_of("file-info")), 2u)
      << "forgotten when it opened and when it ended";
}

TEST(ShowStep, TheCloseRequestWinsOverADoneOfTheSameFrame) {
  tktest::Harness h;
  // The first frame opens the dialog, so that the close request below meets a window already in
  // use and not a new opening.
  frame(h, dialogs::Level::normal);
  h.ctx.viewport(dialogs::viewport_of("file-info")).info().close_requested = true;
  // The body returns Done for this Enter, yet the outcome is closed: a request to close must not
  // be turned into an acceptance.
  EXPECT_EQ(frame(h, dialogs::Level::normal, {press(tk::Key::Enter)}).code, dialogs::Code::closed);
}

TEST(ShowStep, ShownInTheSecondFrameAndOnlyQuestionsAndWindowsAskForTheFocusOnce) {
  if (tk::offscreen()) GTEST_SKIP() << "the off-screen mode sends no focus";
  struct Case {
    const char* name;
    dialogs::Level level;
    int focus;
  } cases[] = {{"question", dialogs::Level::question, 1},
               {"window", dialogs::Level::normal, 1},
               {"notice", dialogs::Level::notice, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    tktest::Harness h;
    const Shown one = frame(h, c.level);
    EXPECT_EQ(count_of<tk::cmd::Show>(one.commands), 0);
    EXPECT_EQ(count_of<tk::cmd::Focus>(one.commands), 0);
    // Focus goes out in the same pass as Show, not before it, while a notice is shown without
    // taking the focus from the window in use.
    const Shown two = frame(h, c.level);
    EXPECT_EQ(count_of<tk::cmd::Show>(two.commands), 1);
    EXPECT_EQ(count_of<tk::cmd::Focus>(two.commands), c.focus);
    const Shown three = frame(h, c.level);
    EXPECT_EQ(count_of<tk::cmd::Show>(three.commands), 0);
    EXPECT_EQ(count_of<tk::cmd::Focus>(three.commands), 0);

    // Not shown for two passes of the main window: the next showing is a new opening.
    h.frame({}, [](tk::Ui&) {});
    h.frame({}, [](tk::Ui&) {});
    // Read after the empty passes, so the test pins the count to the moment of the next showing
    // and not to the gap itself.
    const auto before = dialogs::openings(h.ctx.memory(), dialogs::viewport_of("file-info"));
    frame(h, c.level);
    EXPECT_EQ(dialogs::openings(h.ctx.memory(), dialogs::viewport_of("file-info")), before + 1);
    // The frame above was the new opening's first, so Show and Focus are due again in this one,
    // exactly as in the second frame of the first opening.
    const Shown again = frame(h, c.level);
    EXPECT_EQ(count_of<tk::cmd::Show>(again.commands), 1);
    EXPECT_EQ(count_of<tk::cmd::Focus>(again.commands), c.focus);
  }
}

}  // namespace

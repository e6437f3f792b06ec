// The Scheduler window in the real program under Xvfb and openbox: its queue tree, the Schedule
// and Files pages, the download limits, the new-queue prompt and the delete question, and what
// reaches the list file.
#include "program_fixture.hpp"

namespace {

using namespace program_test;

// Windows are found by their exact titles, in the dumps as well as for the keyboard focus.
const std::string kScheduler = "Scheduler";
const std::string kPrompt = "Enter queue name";
const std::string kDelete = "Delete queue";

// A schedule that starts nothing by itself: no start on startup, no start time and no stop time.
// All seven days are ticked, which the picker test relies on when a click on a day has to untick
// it.
Json schedule() {
  return Json{{"start_on_startup", false},
              {"start_at", nullptr},
              {"days", Json::array({true, true, true, true, true, true, true})},
              {"stop_at", nullptr},
              {"retries", nullptr},
              {"once", nullptr},
              {"open_when_done", nullptr},
              {"hang_up", false},
              {"exit_when_done", false},
              {"turn_off", nullptr},
              {"force_close", false},
              {"wake", false}};
}

// The items are download ids in queue order, so a move on the Files page shows up as a changed
// array: 1, 2, 3 becomes 2, 1, 3.
Json queue(const std::string& name, Json items, bool sync = false) {
  return Json{{"name", name},
              {"files_at_once", 4},
              {"items", std::move(items)},
              {"sync", sync},
              {"schedule", schedule()}};
}

// A stopped download with nothing fetched yet. File name and status together make its label on the
// Files page, as in "one.bin, Stopped", so changing either one here breaks the lookups there.
Json row(std::uint64_t id, const std::string& file) {
  return Json{{"id", id},
              {"url", "http://127.0.0.1:9/" + file},
              {"file_name", file},
              {"dest", "/tmp/" + file},
              {"size", nullptr},
              {"downloaded", 0},
              {"status", "Stopped"},
              {"category", "General"},
              {"description", ""},
              {"last_try", nullptr},
              {"error", nullptr},
              {"resumable", true},
              {"checksum", nullptr},
              {"added", "Dec 10 08:00:00 2026"},
              {"own_limit", nullptr},
              {"video", nullptr},
              {"torrent", nullptr},
              {"log", Json::array()}};
}

class SchedulerWindow : public ProgramTest {
 protected:
  // Four queues, "Q3" holding the three downloads 1, 2 and 3.
  void start_with_queues() {
    // The order matters: the tests index the saved array, where 2 is Q2 and 3 is Q3. A new queue
    // lands at 4, and the count of four also leads to the proposed name "Queue # 5".
    const Json queues =
        Json::array({queue("Main download queue", Json::array()),
                     queue("Synchronization queue", Json::array(), true),
                     queue("Q2", Json::array()), queue("Q3", Json::array({1, 2, 3}))});
    // The limits start switched off, with 300 and 7 in their boxes. The limits test finds the two
    // boxes by these values, so they have to stay different from each other.
    start(Json{{"show_progress", false},
               {"start_immediately", false},
               {"limits_on", false},
               {"limits_mb", 300},
               {"limits_hours", 7},
               {"limits_warn", false}},
          Json::array({row(1, "one.bin"), row(2, "two.bin"), row(3, "three.bin")}),
          Json{{"queues", queues}});
    // Read before the window opens, so that a later comparison shows what the window itself
    // changed.
    written_ = saved();
    // The second start passes its arguments on to the program already running, which then opens
    // the window.
    second_start_with({"/show", "scheduler"});
    // A fatal assertion leaves only this function, not the test that called it, and it needs a
    // function returning void.
    ASSERT_TRUE(dump_of(kScheduler, [](const Json& w) { return labelled(w, "Queues"); })) << log();
  }
  // With exceptions switched off, an empty or half-written file parses to a discarded value
  // instead of throwing. Callers that may meet the file in that state have to check the type
  // first.
  Json saved() const {
    return Json::parse(read_or_empty(data() / "downloads.json"), nullptr, false);
  }
  // Polls, because the program writes the file some time after the window has changed. The object
  // check comes first: `fits` indexes a const value, where a key that does not exist is undefined
  // behaviour.
  bool saved_fits(const std::function<bool(const Json&)>& fits) const {
    return jvr_test::until([&] {
      const Json list = saved();
      return list.is_object() && fits(list);
    });
  }
  // The role is needed beside the label, since "Download limits" is both a row of the tree and a
  // check box. The pointer leads into `w` and is valid only as long as that dump; null means no
  // such node.
  static const Json* named(const Json& w, const std::string& label, const std::string& role) {
    return GuiSession::node(
        w, [&](const Json& n) { return n["label"] == label && n["role"] == role; });
  }
  // Asks the window's node of that label to act, again until the window shows the effect.
  bool act_until(const std::string& window, const std::string& label,
                 const GuiSession::Predicate& effect, const std::string& action = "click") {
    // Five attempts of up to 20 s each, so one lost click does not fail a test. A repeated click
    // on a check box toggles it back, so the effect has to describe the wanted end state and hold
    // soon after the first click.
    for (int attempt = 0; attempt < 5; ++attempt) {
      session_->act({{"window", window}, {"label", label}, {"action", action}});
      if (session_->wait_dump(
              [&](const Json& d) {
                // Null while the window is not in the dump, which counts as "not yet" and keeps
                // the wait going.
                const Json* w = GuiSession::window(d, window);
                return w && effect(*w);
              },
              20s))
        return true;
    }
    return false;
  }
  // Clicks the Scheduler's node that fits, again until the window shows the effect.
  bool click_until(const GuiSession::Predicate& fits, const GuiSession::Predicate& effect) {
    for (int attempt = 0; attempt < 5; ++attempt) {
      // The window is looked up and focused anew for each attempt. If it is gone or no node fits,
      // the function gives up at once; only a click without effect is tried again.
      const std::string id = focused_window(kScheduler);
      if (id.empty() || !click_node(kScheduler, id, fits)) return false;
      if (session_->wait_dump(
              [&](const Json& d) {
                const Json* w = GuiSession::window(d, kScheduler);
                return w && effect(*w);
              },
              20s))
        return true;
    }
    return false;
  }
  // If the row is selected already, the effect holds before the click has been handled. A test
  // that sends keys to the tree right afterwards has to wait for the tree's focus as well.
  bool select_row(const std::string& label) {
    return act_until(kScheduler, label, [&](const Json& w) {
      const Json* r = named(w, label, "list box option");
      return r && (*r)["selected"] == true;
    });
  }
  // A button that is not in the dump counts as not enabled, so `!enabled` also holds for a button
  // the page does not show.
  bool enabled(const Json& w, const std::string& label) {
    const Json* b = named(w, label, "button");
    return b && (*b)["enabled"] == true;
  }
  // The keys go to whatever holds the keyboard focus, 50 ms apart, so the right window and box
  // must have the focus before the call.
  void type(const std::string& text) { session_->tool("xdotool", {"type", "--delay", "50", text}); }

  // The list file as it stood before the Scheduler opened; the test of an untouched window
  // compares against it.
  Json written_;
};

TEST_F(SchedulerWindow, TheTreeListsTheQueuesAndClosingUntouchedAppliesNothing) {
  start_with_queues();
  const std::string id = focused_window(kScheduler);
  ASSERT_FALSE(id.empty());
  const Geometry g = geometry(id);
  EXPECT_EQ(g.width, 651);
  EXPECT_EQ(g.height, 505);
  // Four queues and the limits row make five children. Waiting for the full count first keeps the
  // label check below from reading a tree that is still being filled.
  const auto shown = dump_of(kScheduler, [&](const Json& w) {
    const Json* tree = named(w, "Queues", "list box");
    return tree && tree->contains("children") && (*tree)["children"].size() == 5;
  });
  ASSERT_TRUE(shown);
  // `tree` refers into the dump held by `shown`, which therefore has to outlive it.
  const Json& tree = *named(*GuiSession::window(*shown, kScheduler), "Queues", "list box");
  std::vector<std::string> rows;
  for (const Json& r : tree["children"])
    rows.push_back(r["label"].get<std::string>());
  EXPECT_EQ(rows, (std::vector<std::string>{"Main download queue", "Synchronization queue", "Q2",
                                            "Q3", "Download limits"}));
  // These two queues cannot be deleted, yet they can be started. Apply stays disabled because
  // selecting a row changes nothing.
  for (const char* queue : {"Main download queue", "Synchronization queue"}) {
    ASSERT_TRUE(select_row(queue));
    EXPECT_TRUE(dump_of(kScheduler, [&](const Json& w) {
      return !enabled(w, "Delete") && !enabled(w, "Apply") && enabled(w, "Start now");
    })) << queue;
  }
  ASSERT_TRUE(select_row("Q2"));
  EXPECT_TRUE(dump_of(kScheduler, [&](const Json& w) { return enabled(w, "Delete"); }));
  // Typing in the tree selects by the rows' first letters.
  ASSERT_FALSE(focused_window(kScheduler).empty());
  // Q2 is selected, so the letter moves on to the next row beginning with it, Q3. The lower-case
  // "q" shows that case does not matter.
  type("q");
  EXPECT_TRUE(dump_of(kScheduler, [](const Json& w) {
    const Json* r = named(w, "Q3", "list box option");
    return r && (*r)["selected"] == true;
  }));
  // The limits page, which shows no date, against its picture.
  key("End");
  // Waits for the row and for the check box of its page, so that the picture is taken of the
  // limits page and not of the queue page before it.
  ASSERT_TRUE(dump_of(kScheduler, [](const Json& w) {
    const Json* r = named(w, "Download limits", "list box option");
    return r && (*r)["selected"] == true && named(w, "Download limits", "check box");
  }));
  EXPECT_TRUE(matches_shot("shot-Scheduler.png", fs::path(SCHEDULER_REFS) / "scheduler-limits.png",
                           fs::path(SCHEDULER_KEEP)));
  key("Escape");
  ASSERT_TRUE(window_gone(kScheduler));
  close();
  // Read after the program has closed, so the file is final and needs no polling. Closing the
  // Scheduler applies pending changes, and here there must be none.
  const Json after = saved();
  EXPECT_EQ(after["queues"], written_["queues"]);
  for (const char* setting : {"limits_on", "limits_mb", "limits_hours", "limits_warn"})
    EXPECT_EQ(after["settings"][setting], written_["settings"][setting]) << setting;
}

TEST_F(SchedulerWindow, TheFilesPageReordersAndRemovesOnlyInTheQueue) {
  start_with_queues();
  ASSERT_TRUE(select_row("Q3"));
  ASSERT_TRUE(act_until(kScheduler, "Files in the queue", [](const Json& w) {
    return named(w, "one.bin, Stopped", "list box option") != nullptr;
  }));
  ASSERT_TRUE(act_until(kScheduler, "one.bin, Stopped", [](const Json& w) {
    const Json* r = named(w, "one.bin, Stopped", "list box option");
    return r && (*r)["selected"] == true;
  }));
  // The first row can only go down. Selecting it is no change to the queue, so Apply is still
  // disabled.
  EXPECT_TRUE(dump_of(kScheduler, [&](const Json& w) {
    return enabled(w, "Move down") && !enabled(w, "Move up") && !enabled(w, "Apply");
  }));
  // The number box is named by the words before it.
  EXPECT_TRUE(dump_of(kScheduler, [](const Json& w) { return named(w, "Download", "text input"); }))
      << read_or_empty(session_->dump_path());
  // The wait is for Apply, which the first move enables. That keeps the click from being repeated,
  // as a second move would put the download last.
  ASSERT_TRUE(
      act_until(kScheduler, "Move down", [&](const Json& w) { return enabled(w, "Apply"); }));
  ASSERT_TRUE(act_until(kScheduler, "Apply", [&](const Json& w) { return !enabled(w, "Apply"); }));
  // Download 1 has traded places with 2, giving 2, 1, 3 in Q3 at index 3.
  EXPECT_TRUE(saved_fits([](const Json& l) {
    return l["queues"][3]["items"] == Json::array({2, 1, 3});
  })) << saved()["queues"].dump();

  // The moved download is still selected, now second; the last row cannot go further down.
  ASSERT_TRUE(act_until(kScheduler, "three.bin, Stopped", [](const Json& w) {
    const Json* r = named(w, "three.bin, Stopped", "list box option");
    return r && (*r)["selected"] == true;
  }));
  EXPECT_TRUE(dump_of(kScheduler, [&](const Json& w) {
    return !enabled(w, "Move down") && enabled(w, "Move up") && enabled(w, "Remove from the queue");
  }));
  // The wait is for the row to vanish. Afterwards no row is selected, which is why all three
  // buttons are expected to be disabled.
  ASSERT_TRUE(act_until(kScheduler, "Remove from the queue", [](const Json& w) {
    return named(w, "three.bin, Stopped", "list box option") == nullptr;
  }));
  EXPECT_TRUE(dump_of(kScheduler, [&](const Json& w) {
    return !enabled(w, "Move down") && !enabled(w, "Move up") &&
           !enabled(w, "Remove from the queue");
  }));
  key("Escape");
  ASSERT_TRUE(window_gone(kScheduler));
  // The removal was not applied by button, so closing the window must have done it. The check runs
  // before `close()`, which ties the write to the window and not to the end of the program. All
  // three downloads remain in the list; only the queue lost one.
  EXPECT_TRUE(saved_fits([](const Json& l) {
    return l["queues"][3]["items"] == Json::array({2, 1}) && l["items"].size() == 3;
  })) << saved().dump();
  close();
}

TEST_F(SchedulerWindow, AStartTimeTypedIntoThePickerAndTheLimitsReachTheListFile) {
  start_with_queues();
  ASSERT_TRUE(select_row("Q2"));
  ASSERT_TRUE(act_until(kScheduler, "Start download at", [](const Json& w) {
    const Json* box = named(w, "Start download at", "check box");
    return box && (*box)["selected"] == true;
  }));
  // "Daily" with no day ticked frames the weekday grid with its reason.
  for (const char* day :
       {"Sunday", "Monday", "Tuesday", "Wednesday", "Thursday", "Friday", "Saturday"})
    ASSERT_TRUE(act_until(kScheduler, day, [&](const Json& w) {
      const Json* box = named(w, day, "check box");
      return box && (*box)["selected"] == false;
    })) << day;
  // The reason appears once all seven days are off, and ticking Monday alone takes it away again.
  EXPECT_TRUE(dump_of(kScheduler, [](const Json& w) {
    return labelled(w, "No day is ticked: the queue will not start");
  }));
  // Each box is named by its caption.
  EXPECT_TRUE(dump_of(kScheduler, [](const Json& w) {
    return named(w, "Number of retries for each file if downloading failed", "text input") &&
           named(w, "Open the following file when done", "text input");
  })) << read_or_empty(session_->dump_path());
  ASSERT_TRUE(act_until(kScheduler, "Monday", [&](const Json& w) {
    return !labelled(w, "No day is ticked: the queue will not start");
  }));

  // The picker takes the keyboard on its hours; two digits each fill hours and minutes.
  const auto picker = [](const Json& n) {
    return n["role"] == "combo box" && n["value"] == "23:00:00";
  };
  ASSERT_TRUE(click_until(picker, [&](const Json& w) {
    const Json* n = GuiSession::node(w, picker);
    return n && (*n)["focused"] == true;
  }));
  // The press may have landed on the minutes: the arrow keys take the selection to the hours.
  key("Left");
  key("Left");
  // "08" goes to the hours and "05" to the minutes while the seconds stay 00: the picker shows
  // 08:05:00 and the file gets the array 8, 5, 0.
  type("0805");
  ASSERT_TRUE(dump_of(kScheduler, [](const Json& w) {
    return GuiSession::node(w, [](const Json& n) { return n["value"] == "08:05:00"; }) != nullptr;
  }));
  // Escape releases the picker's segment and leaves the window open.
  key("Escape");
  const std::string id = focused_window(kScheduler);
  EXPECT_FALSE(id.empty()) << "the first Escape closed the window";
  ASSERT_TRUE(act_until(kScheduler, "Apply", [&](const Json& w) { return !enabled(w, "Apply"); }));
  EXPECT_TRUE(saved_fits([](const Json& l) {
    return l["queues"][2]["schedule"]["start_at"] == Json::array({8, 5, 0});
  })) << saved()["queues"].dump();

  // The End key selects the limits row; its boxes keep digits only. Q2 is still selected, so
  // the click shows first in the tree's keyboard focus, which follows it a frame later.
  ASSERT_TRUE(select_row("Q2"));
  ASSERT_TRUE(dump_of(kScheduler, [](const Json& w) {
    const Json* tree = named(w, "Queues", "list box");
    return tree && (*tree)["focused"] == true;
  })) << read_or_empty(session_->dump_path());
  key("End");
  ASSERT_TRUE(dump_of(kScheduler, [](const Json& w) {
    const Json* r = named(w, "Download limits", "list box option");
    return r && (*r)["selected"] == true && named(w, "Download limits", "check box");
  }));
  // The role keeps the click off the tree row of the same name.
  const auto limits_box = [](const Json& n) {
    return n["role"] == "check box" && n["label"] == "Download limits";
  };
  ASSERT_TRUE(click_until(limits_box, [&](const Json& w) {
    const Json* box = GuiSession::node(w, limits_box);
    return box && (*box)["selected"] == true;
  }));
  EXPECT_TRUE(dump_of(kScheduler, [](const Json& w) {
    return named(w, "Download no more than", "text input") && named(w, "every", "text input");
  })) << read_or_empty(session_->dump_path());
  // Matches the box by its starting value and so only until the first digit is deleted; from then
  // on the checks look for the empty value.
  const auto mb_box = [](const Json& n) { return n["value"] == "300"; };
  ASSERT_TRUE(click_until(mb_box, [&](const Json& w) {
    const Json* box = GuiSession::node(w, mb_box);
    return box && (*box)["focused"] == true;
  }));
  // Emptied key by key, so that no lost selection can leave a digit behind.
  key("End");
  for (int i = 0; i < 3; ++i)
    key("BackSpace");
  ASSERT_TRUE(dump_of(kScheduler, [](const Json& w) {
    return GuiSession::node(w, [](const Json& n) { return n["value"] == ""; }) != nullptr;
  }));
  // The "a" is dropped, which leaves 12345678, and the box takes no more than six digits: 123456.
  type("12a345678");
  ASSERT_TRUE(dump_of(kScheduler, [](const Json& w) {
    return GuiSession::node(w, [](const Json& n) { return n["value"] == "123456"; }) != nullptr;
  }));
  const auto hours_box = [](const Json& n) { return n["value"] == "7"; };
  ASSERT_TRUE(click_until(hours_box, [&](const Json& w) {
    const Json* box = GuiSession::node(w, hours_box);
    return box && (*box)["focused"] == true;
  }));
  key("ctrl+a");
  key("BackSpace");
  ASSERT_TRUE(dump_of(kScheduler, [](const Json& w) {
    return GuiSession::node(w, [](const Json& n) { return n["value"] == ""; }) != nullptr;
  }));
  // Closing applies what was not applied yet.
  key("Escape");
  ASSERT_TRUE(window_gone(kScheduler));
  // The hours box was left empty, and it is saved as 5 and not as the 7 it started with.
  EXPECT_TRUE(saved_fits([](const Json& l) {
    return l["settings"]["limits_mb"] == 123456 && l["settings"]["limits_hours"] == 5 &&
           l["settings"]["limits_on"] == true;
  })) << saved()["settings"].dump();
  close();
}

// The prompt and the question hand the keyboard back to the Scheduler: Escape then closes it.
TEST_F(SchedulerWindow, ItsQuestionsGiveTheFocusBackSoEscapeClosesItWithoutAClick) {
  start_with_queues();
  ASSERT_TRUE(select_row("Q2"));
  struct Case {
    std::string button;
    std::string window;
  };
  // Q2 is selected beforehand because Delete is enabled only for a queue that may be deleted.
  // Escape answers both windows without creating or deleting anything, so the cases can follow one
  // another.
  for (const Case& c : {Case{"New queue", kPrompt}, Case{"Delete", kDelete}}) {
    SCOPED_TRACE(c.window);
    session_->act({{"window", kScheduler}, {"label", c.button}, {"action", "click"}});
    ASSERT_FALSE(focused_window(c.window).empty()) << log();
    key("Escape");
    ASSERT_TRUE(window_gone(c.window));
    // Waits until the Scheduler itself reports the focus, since the next Escape goes to whichever
    // window has it.
    ASSERT_TRUE(dump_of(kScheduler, [](const Json& w) { return w["focused"] == true; }))
        << read_or_empty(session_->dump_path());
  }
  key("Escape");
  EXPECT_TRUE(window_gone(kScheduler));
  close();
}

TEST_F(SchedulerWindow, ANewQueueIsNamedStartedAndDeletedAgain) {
  start_with_queues();
  ASSERT_TRUE(select_row("Q2"));
  session_->act({{"window", kScheduler}, {"label", "New queue"}, {"action", "click"}});
  ASSERT_TRUE(dump_of(kPrompt, [](const Json& w) {
    return GuiSession::node(w, [](const Json& n) { return n["value"] == "Queue # 5"; }) != nullptr;
  })) << log();
  EXPECT_TRUE(dump_of(kPrompt, [](const Json& w) {
    return named(w, "Enter a name for the new queue that will be displayed in the list of queues",
                 "text input");
  })) << read_or_empty(session_->dump_path());
  ASSERT_FALSE(focused_window(kPrompt).empty());
  key("ctrl+a");
  // Spaces at the ends and case are ignored when names are compared, so " q2 " collides with Q2
  // and OK is disabled.
  type(" q2 ");
  ASSERT_TRUE(dump_of(kPrompt, [&](const Json& w) {
    return labelled(w, "There is already a queue with this name") && !enabled(w, "OK");
  }));
  key("ctrl+a");
  type("Nightly");
  ASSERT_TRUE(dump_of(kPrompt, [&](const Json& w) { return enabled(w, "OK"); }));
  key("Return");
  ASSERT_TRUE(window_gone(kPrompt));
  ASSERT_TRUE(dump_of(kScheduler, [](const Json& w) {
    const Json* r = named(w, "Nightly", "list box option");
    return r && (*r)["selected"] == true;
  }));
  // The queue reaches the controller with the start, before it was ever applied.
  session_->act({{"window", kScheduler}, {"label", "Start now"}, {"action", "click"}});
  // The size is tested first, so that index 4 is not read from an array of four.
  EXPECT_TRUE(saved_fits([](const Json& l) {
    return l["queues"].size() == 5 && l["queues"][4]["name"] == "Nightly";
  })) << saved()["queues"].dump();

  session_->act({{"window", kScheduler}, {"label", "Delete"}, {"action", "click"}});
  // The two escapes are the Unicode isolate marks around the name, which keep its writing
  // direction from reordering the sentence. They are part of the label and have to match as well.
  const std::string question =
      "Delete the queue \"\u2068Nightly\u2069\"? Its downloads stay in the list.";
  ASSERT_TRUE(dump_of(kDelete, [&](const Json& w) { return labelled(w, question); })) << log();
  session_->act({{"window", kDelete}, {"label", "Yes"}, {"action", "click"}});
  ASSERT_TRUE(window_gone(kDelete));
  // The deleted queue was the last one, so the selection moves up to the queue before it, Q3.
  ASSERT_TRUE(dump_of(kScheduler, [](const Json& w) {
    const Json* r = named(w, "Q3", "list box option");
    return r && (*r)["selected"] == true && !named(w, "Nightly", "list box option");
  }));
  session_->act({{"window", kScheduler}, {"label", "Close"}, {"action", "click"}});
  ASSERT_TRUE(window_gone(kScheduler));
  EXPECT_TRUE(saved_fits([](const Json& l) { return l["queues"].size() == 4; }))
      << saved()["queues"].dump();
  close();
}

}  // namespace

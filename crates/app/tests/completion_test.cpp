// Completed downloads: progress windows close, when-done choices run, download-complete
// windows open unless snoozed, and groups are reported once all their members have ended.
#include <gtest/gtest.h>

#include "app_fixture.hpp"
#include "skerrydownloadmanager/app/unix_now.hpp"
#include "skerrydownloadmanager/dialogs/complete.hpp"
#include "skerrydownloadmanager/dialogs/file_info.hpp"
#include "skerrydownloadmanager/progress/progress.hpp"

namespace skerrydownloadmanager::app {
namespace {

using namespace std::chrono_literals;
using Ids = std::vector<std::uint64_t>;

class Completion : public AppTest {
 protected:
  void SetUp() override {
    AppTest::SetUp();
    app = make();
  }

  model::Item& row(std::uint64_t id, model::Status status,
                   std::optional<std::uint64_t> group = {}) {
    model::Item r = item(id, "https://example.com/file.bin");
    r.dest = data_folder() / ("file" + std::to_string(id) + ".bin");
    r.file_name = r.dest.filename().string();
    r.status = status;
    r.size = 100 * id;
    r.group = group;
    if (status == model::Status::Error) r.error = "The server refused";
    app->list.items.push_back(std::move(r));
    return app->list.items.back();
  }
  Ids complete_ids() const {
    Ids ids;
    for (const auto& w : app->windows.complete_windows)
      ids.push_back(w.id);
    return ids;
  }

  std::unique_ptr<App> app;
};

TEST_F(Completion, VisibleProgressWindowsCloseAfterAPauseOthersAtOnce) {
  const auto t0 = Clock::now();
  const std::vector<progress::Progress> windows = {{.id = 1}, {.id = 2, .hidden = true}, {.id = 3}};
  std::vector<std::pair<std::uint64_t, Clock::time_point>> closing;
  auto complete = [](std::uint64_t id) { return id != 3; };  // 3 restarted meanwhile

  EXPECT_EQ(finished_windows(Ids{1, 2, 3, 4}, windows, closing, t0, complete), (Ids{2, 4}));
  EXPECT_EQ(closing.size(), 2u);
  EXPECT_EQ(finished_windows(Ids{}, windows, closing, t0 + 299ms, complete), Ids{});
  EXPECT_EQ(finished_windows(Ids{}, windows, closing, t0 + 300ms, complete), Ids{1});
  EXPECT_TRUE(closing.empty());
}

TEST_F(Completion, TheProgressWindowDecidesBetweenWhenDoneAndTheCompleteWindow) {
  struct Case {
    const char* what;
    std::optional<progress::Progress> window;
    bool show_complete_setting;
    bool tied_file_info;
    bool opens;
    bool quits;
  };
  const Case cases[] = {
      {"no progress window", std::nullopt, true, false, true, false},
      {"box ticked", progress::Progress{.id = 1, .exit_when_done = true}, true, false, true, false},
      {"box unticked, exit ticked",
       progress::Progress{.id = 1, .show_complete = false, .exit_when_done = true}, true, false,
       false, true},
      {"exit beside a turn-off does not quit",
       progress::Progress{
           .id = 1, .show_complete = false, .exit_when_done = true, .turn_off = true},
       true, false, false, false},
      {"windows turned off", std::nullopt, false, false, false, false},
      {"the file information dialog of this download", std::nullopt, true, true, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    app = make();
    row(1, model::Status::Complete);
    if (c.window) app->windows.progress_windows = {*c.window, *c.window};
    app->list.settings.show_complete = c.show_complete_setting;
    if (c.tied_file_info) {
      app->windows.file_info = dialogs::FileInfo{};
      app->windows.file_info->early = 1;
    }

    app->close_finished(Ids{1});
    EXPECT_TRUE(app->windows.progress_windows.empty());
    EXPECT_EQ(complete_ids(), c.opens ? Ids{1} : Ids{});
    EXPECT_EQ(app->frames.quitting, c.quits);
    EXPECT_EQ(app->frames.turn_off.has_value(), c.window && c.window->turn_off);
    if (c.opens) {
      EXPECT_EQ(app->windows.complete_windows[0].dest, app->list.items[0].dest);
    }
  }
}

TEST_F(Completion, ASnoozeCountsTheMissedWindowsUntilItsMomentComes) {
  for (std::uint64_t id = 1; id <= 3; ++id)
    row(id, model::Status::Complete);
  app->list.complete_snoozed_until = unix_now() + 1800;
  app->list.settings.complete_snoozed_until = app->list.complete_snoozed_until;
  app->close_finished(Ids{1, 2, 3});
  EXPECT_EQ(app->frames.missed_completions, 3u);
  EXPECT_TRUE(app->windows.complete_windows.empty());
  app->end_snooze();
  EXPECT_EQ(app->frames.missed_completions, 3u);

  app->list.complete_snoozed_until = unix_now() - 1;
  app->links.list_dirty = false;
  app->end_snooze();
  EXPECT_EQ(app->frames.missed_completions, 0u);
  EXPECT_FALSE(app->list.complete_snoozed_until.has_value());
  EXPECT_FALSE(app->list.settings.complete_snoozed_until.has_value());
  EXPECT_TRUE(app->links.list_dirty);
  app->close_finished(Ids{1});
  EXPECT_EQ(complete_ids(), Ids{1});

  app->list.complete_snoozed_to_restart = true;
  app->close_finished(Ids{2});
  app->end_snooze();
  EXPECT_EQ(app->frames.missed_completions, 1u);
  EXPECT_EQ(complete_ids(), Ids{1});
}

TEST_F(Completion, AGroupIsReportedOnceWhenItsLastMemberEnds) {
  row(1, model::Status::Complete, 7);
  row(2, model::Status::Downloading, 7);
  row(3, model::Status::Error, 7);
  row(4, model::Status::Complete);
  app->take_completions(Ids{1, 4}, Ids{3}, Clock::now());
  EXPECT_EQ(complete_ids(), Ids{4});  // a member's own window waits for its group
  EXPECT_TRUE(app->windows.group_done_windows.empty());
  EXPECT_EQ(app->list.groups, std::set<std::uint64_t>{7});

  app->list.items[1].status = model::Status::Complete;
  app->take_completions(Ids{2}, Ids{}, Clock::now());
  EXPECT_EQ(complete_ids(), Ids{4});
  ASSERT_EQ(app->windows.group_done_windows.size(), 1u);
  const dialogs::GroupDone& window = app->windows.group_done_windows[0];
  EXPECT_EQ(window.ids, (Ids{1, 2, 3}));
  EXPECT_EQ(window.finished, 2u);
  EXPECT_EQ(window.failed.size(), 1u);
  EXPECT_EQ(window.failed, (std::vector<dialogs::FailedOne>{{"file3.bin", "The server refused"}}));
  EXPECT_EQ(window.first, std::optional<std::uint64_t>(1));
  EXPECT_EQ(window.folder, data_folder());
  EXPECT_EQ(window.total_bytes, 300u);
  EXPECT_TRUE(app->list.groups.empty());
  EXPECT_TRUE(app->frames.group_finished.empty());
  for (const auto& r : app->list.items)
    EXPECT_FALSE(r.group.has_value());
}

TEST_F(Completion, MembersThatWillNotRunDoNotHoldTheirGroupOpen) {
  struct Case {
    const char* what;
    model::Status other;
    bool in_running_queue;
    bool held;
    bool show_complete;
    Ids complete_windows;
    bool still_open;
  };
  const Case cases[] = {
      {"stopped by hand", model::Status::Stopped, false, false, true, {1}, false},
      {"queued in a queue that is not running",
       model::Status::Queued,
       false,
       false,
       true,
       {1},
       false},
      {"queued in a running queue", model::Status::Queued, true, false, true, {}, true},
      {"held in a running queue", model::Status::Queued, true, true, true, {1}, false},
      {"windows turned off", model::Status::Stopped, false, false, false, {}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    app = make();
    row(1, model::Status::Complete, 5);
    row(2, c.other, 5);
    app->list.settings.show_complete = c.show_complete;
    app->list.queues[0].items = {2};
    app->list.queues[0].running = c.in_running_queue;
    if (c.held) app->frames.held.insert(2);

    app->take_completions(Ids{1}, Ids{}, Clock::now());
    EXPECT_EQ(complete_ids(), c.complete_windows);
    EXPECT_TRUE(app->windows.group_done_windows.empty());
    EXPECT_EQ(app->list.groups.contains(5), c.still_open);
    EXPECT_EQ(app->list.items[0].group.has_value(), c.still_open);
  }
}

TEST_F(Completion, ASnoozedGroupOnlyCountsItsFinishedMembers) {
  row(1, model::Status::Complete, 5);
  row(2, model::Status::Complete, 5);
  row(3, model::Status::Error, 5);
  app->list.complete_snoozed_until = unix_now() + 600;
  app->take_completions(Ids{1, 2}, Ids{3}, Clock::now());
  EXPECT_EQ(app->frames.missed_completions, 2u);
  EXPECT_TRUE(app->windows.group_done_windows.empty());
  EXPECT_TRUE(app->windows.complete_windows.empty());
}

}  // namespace
}  // namespace skerrydownloadmanager::app

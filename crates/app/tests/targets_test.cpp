// What commands act on, the activity summary and the queue runner's members.
#include <chrono>
#include <filesystem>
#include <thread>
#include <vector>

#include "skerrydownloadmanager/progress/progress.hpp"
#include "view_fixture.hpp"

namespace skerrydownloadmanager::app {
namespace {

using Ids = std::vector<std::uint64_t>;
using State = queue::Member::State;

// A click inside the selection acts on the whole selection in its own order, a click outside it on
// that row alone. With {9, 2, 5} selected, clicking 2 gives {9, 2, 5} and clicking 4 gives {4}.
TEST_F(ViewFixture, TargetsAreTheSelectionOrAnUnselectedClickedRow) {
  struct Case {
    const char* name;
    Ids selected;
    std::optional<std::uint64_t> clicked;
    Ids targets;
  };
  const Case cases[] = {
      {"nothing", {}, std::nullopt, {}},
      {"selection in its order", {9, 2, 5}, std::nullopt, {9, 2, 5}},
      {"click on a selected row", {9, 2, 5}, 2, {9, 2, 5}},
      {"click on an unselected row", {9, 2, 5}, 4, {4}},
      {"click with nothing selected", {}, 4, {4}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    app->list.selection.set_many(c.selected);
    EXPECT_EQ(app->list.targets(c.clicked), c.targets);
  }
}

TEST_F(ViewFixture, ChosenSkipsIdsWithoutADownload) {
  // 77 has no row, so it drops out and the other two keep the order of the selection.
  const Ids selected = {12, 77, 3};
  app->list.selection.set_many(selected);
  const auto chosen = app->chosen(std::nullopt);
  // Stops here on a wrong count, since the lines below index the result.
  ASSERT_EQ(chosen.size(), 2u);
  EXPECT_EQ(chosen[0]->file_name, "ABC");
  EXPECT_EQ(chosen[1]->file_name, "README");
  EXPECT_EQ(app->chosen(77).size(), 2u);  // selected, so the whole selection
  // 78 is not selected, so it becomes the only target, and without a row nothing is left.
  EXPECT_TRUE(app->chosen(78).empty());
}

TEST_F(ViewFixture, ActivitySumsTheRunningJobs) {
  // The window and the tray read it over the rows a frame looks at, not the whole list.
  EXPECT_EQ(App::activity(app->list.items), std::nullopt);
  EXPECT_EQ(app->live_activity(), std::nullopt);
  // 100 * 1024 bytes a second shows as 100.000 KB/sec: a KB here is 1024 bytes.
  run(2, 100 * 1024);
  // activity walks the rows it is given, while live_activity takes no list, so the app is told of
  // the running row first. Both must then give the same text.
  app->note_live(item(2));
  EXPECT_EQ(App::activity(app->list.items), "1 downloading, 100.000 KB/sec");
  EXPECT_EQ(app->live_activity(), "1 downloading, 100.000 KB/sec");
  run(9, 200 * 1024);
  app->note_live(item(9));
  EXPECT_EQ(App::activity(app->list.items), "2 downloading, 300.000 KB/sec");
  EXPECT_EQ(app->live_activity(), "2 downloading, 300.000 KB/sec");
}

TEST_F(ViewFixture, MembersFollowStatusHoldsAndFailureRecords) {
  // One time serves the record, the call and the expectations, so the failure times below can be
  // compared exactly.
  const auto now = Clock::now();
  const auto failed_at = now - std::chrono::minutes(5);
  // The record holds the time of the last failure and the number of attempts; both must come back
  // unchanged in the member for row 5.
  app->list.queue_members[5] = {failed_at, 3};
  app->frames.held.insert(11);
  item(3).status = model::Status::Downloading;
  const auto members = app->members(now);

  struct Case {
    std::uint64_t id;
    State state;
  };
  // Row 3 is Running through the status set above, and row 11 is Held through its entry in held.
  const Case cases[] = {{1, State::Done},    {2, State::Waiting}, {3, State::Running},
                        {5, State::Failed},  {6, State::Waiting}, {7, State::Waiting},
                        {10, State::Failed}, {11, State::Held},   {99, State::Done}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.id);
    EXPECT_EQ(member_in(members, c.id).state, c.state);
  }
  EXPECT_EQ(member_in(members, 5).attempts, 3u);
  EXPECT_EQ(member_in(members, 5).last_failure, failed_at);
  // A failure without a record reads as 30 s old: the queue may retry it at once.
  EXPECT_EQ(member_in(members, 10).attempts, 0u);
  EXPECT_EQ(member_in(members, 10).last_failure, now - std::chrono::seconds(30));

  // Holds are read when members is called, so the check needs a new call; the members taken above
  // still say Held.
  app->frames.held.erase(11);
  EXPECT_EQ(member_in(app->members(now), 11).state, State::Waiting);
}

TEST_F(ViewFixture, OpeningAnUnfinishedDownloadKeepsOneProgressWindow) {
  // The window takes its show_complete from this setting when it is opened.
  app->list.settings.show_complete = false;
  app->open_item(2);
  ASSERT_EQ(app->windows.progress_windows.size(), 1u);
  EXPECT_EQ(app->windows.progress_windows[0].id, 2u);
  EXPECT_FALSE(app->windows.progress_windows[0].show_complete);

  // Opening the same download again brings its hidden window back instead of adding a second one.
  app->windows.progress_windows[0].hidden = true;
  app->open_item(2);
  ASSERT_EQ(app->windows.progress_windows.size(), 1u);
  EXPECT_FALSE(app->windows.progress_windows[0].hidden);

  // An id without a download opens nothing.
  app->open_item(404);
  EXPECT_EQ(app->windows.progress_windows.size(), 1u);
}

// The desktop opener stands in as a script that records what it was asked to open.
TEST_F(ViewFixture, OpeningACompleteDownloadHandsItsFileToTheOpener) {
  jvr_test::TempDir bin;
  const auto asked = bin / "asked";
  const auto script = bin / "xdg-open";
  // The script writes to "part" and then renames it within the same folder, so the wait below
  // never sees "asked" half written. mv needs its full path because PATH is about to hold nothing
  // but this folder.
  jvr_test::write_file(script, "#!/bin/sh\nprintf '%s' \"$1\" > \"" + (bin / "part").string() +
                                   "\"\n/bin/mv \"" + (bin / "part").string() + "\" \"" +
                                   asked.string() + "\"\n");
  // Without the execute bit the script could not be started through PATH.
  std::filesystem::permissions(script, std::filesystem::perms::owner_all);
  jvr_test::ScopedEnv path("PATH", bin.path().c_str());
  // Only a file that is there is handed on; without xdg-mime the desktop's opener gets it.
  jvr_test::TempDir saved;
  item(1).dest = saved / "Report.pdf";
  jvr_test::write_file(item(1).dest, "%PDF");

  app->open_item(1);
  // A complete download goes to the opener and gets no progress window.
  EXPECT_TRUE(app->windows.progress_windows.empty());
  // The opener runs as a process of its own, so its record is polled for, for at most 60 seconds.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  while (!std::filesystem::exists(asked) && std::chrono::steady_clock::now() < deadline)
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  ASSERT_TRUE(std::filesystem::exists(asked));
  EXPECT_EQ(jvr_test::read_file(asked), (saved / "Report.pdf").string());
}

TEST_F(ViewFixture, ChoosingTorrentFilesStoresTheChoiceOnce) {
  auto& torrent = item(6);
  const auto log_before = torrent.log.size();
  // The arguments after the id are the chosen files, whether that is the whole torrent, and the
  // size of the choice in bytes.
  app->choose_files(6, {1, 3}, false, 1500);
  EXPECT_EQ(torrent.torrent->files, (Ids{1, 3}));
  EXPECT_EQ(torrent.size, 1500u);
  ASSERT_EQ(torrent.log.size(), log_before + 1);
  EXPECT_EQ(torrent.log.back().text, "2 files chosen to download");
  EXPECT_TRUE(app->links.list_dirty);

  // Cleared so that a set flag could only come from the repeated choice.
  app->links.list_dirty = false;
  // The size differs on purpose: 9999 must be ignored because the files are the same, which leaves
  // 1500 and adds no log line.
  app->choose_files(6, {1, 3}, false, 9999);  // the same choice again
  EXPECT_EQ(torrent.size, 1500u);
  EXPECT_EQ(torrent.log.size(), log_before + 1);
  EXPECT_FALSE(app->links.list_dirty);

  // A choice of everything is stored as no list at all, while the log still counts the files
  // passed in.
  app->choose_files(6, {1}, true, 4000000000);
  EXPECT_EQ(torrent.torrent->files, std::nullopt);
  EXPECT_EQ(torrent.log.back().text, "1 file chosen to download");

  // A row without a torrent keeps its size, and the unknown id below has to return without harm.
  app->choose_files(2, {1}, false, 5);  // a web download
  EXPECT_EQ(item(2).size, 10485760u);
  app->choose_files(404, {1}, false, 5);
}

}  // namespace
}  // namespace skerrydownloadmanager::app

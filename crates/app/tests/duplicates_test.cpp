// An address the list holds already: the rule, the question queue and the answers.
#include <gtest/gtest.h>

#include "app_fixture.hpp"
#include "jvr_engine/naming/destination.hpp"
#include "jvr_engine/state/resume_state.hpp"
#include "jvr_test/temp_dir.hpp"
#include "skerrydownloadmanager/app/duplicates.hpp"
#include "skerrydownloadmanager/app/held.hpp"
#include "skerrydownloadmanager/dialogs/complete.hpp"
#include "skerrydownloadmanager/dialogs/file_info.hpp"

namespace skerrydownloadmanager::app {
namespace {

// The address of the one row that exists from the start. Commands and counts fall back to it, so a
// test names an address only when it wants a different one.
constexpr const char* kAddress = "https://a.example/f.zip";

TEST(DuplicateStep, TheSettingDecidesUnlessTheFinishedFileIsGone) {
  struct Case {
    bool gone;
    std::uint8_t action;
    DuplicateStep step;
  };
  // With the file present, 0 to 3 each select their own step and an unknown value such as 9 falls
  // back to asking. With the file gone the setting no longer matters: both 0 and 3 give
  // ReplaceGone.
  const Case cases[] = {
      {false, 0, DuplicateStep::Ask},        {false, 1, DuplicateStep::AddAnother},
      {false, 2, DuplicateStep::Overwrite},  {false, 3, DuplicateStep::BringBack},
      {false, 9, DuplicateStep::Ask},        {true, 0, DuplicateStep::ReplaceGone},
      {true, 3, DuplicateStep::ReplaceGone},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.gone << " " << int(c.action));
    EXPECT_EQ(duplicate_step(c.gone, c.action), c.step);
  }
}

class DuplicatesTest : public AppTest {
 protected:
  // One finished row of kAddress whose file exists, and silent outside additions.
  std::unique_ptr<App> with_finished(std::uint8_t action) {
    store::Loaded loaded;
    model::Item row = item(1, kAddress);
    row.dest = folder_.path() / "f.zip";
    row.file_name = "f.zip";
    row.status = model::Status::Complete;
    jvr_test::write_file(row.dest, "old");
    loaded.items.push_back(std::move(row));
    // Id 1 is taken by the loaded row. The tests tell old from new by it: a row whose id is not 1
    // was added later.
    loaded.next_id = 2;
    auto a = make(std::move(loaded));
    a->list.download_dir = DownloadDir{folder_.path(), true};
    a->list.settings.duplicate_action = action;
    return a;
  }
  // The same addition as often as a test needs it. `silent` and `later` are set so that the
  // duplicate question is the only thing that comes up.
  static Command again(const char* url = kAddress) {
    Command c;
    c.url = url;
    c.silent = true;
    c.later = true;
    return c;
  }
  // Compares the address text exactly, so F.zip and f.zip count as different rows.
  static std::size_t rows_of(const App& a, const char* url = kAddress) {
    return static_cast<std::size_t>(std::ranges::count_if(
        a.list.items, [&](const model::Item& row) { return row.url.str() == url; }));
  }
  // Plays the user's part: sets the choice on the shown dialog, then takes the two steps in order,
  // resolving this question before the next one may be shown. The assertion leaves only this
  // helper when no question is up, not the calling test.
  static void answer(App& a, std::uint8_t choice) {
    ASSERT_TRUE(a.list.duplicate_shown.has_value());
    a.list.duplicate_shown->dialog.choice = choice;
    a.list.duplicate_shown->dialog.state = Duplicate::State::Answered;
    a.resolve_duplicate();
    a.bring_next_duplicate();
  }
  jvr_test::TempDir folder_;
};

TEST_F(DuplicatesTest, QuestionsComeOneAtATimeAndOnlyExactAddressesCount) {
  auto a = with_finished(0);
  a->handle_command(again("https://a.example/F.zip"));  // other letter case: new
  EXPECT_EQ(rows_of(*a, "https://a.example/F.zip"), 1u);

  a->handle_command(again());
  // Two arrivals of the same address: the first is shown, the second waits in the queue, and
  // neither adds a row before it is answered.
  a->handle_command(again());
  ASSERT_TRUE(a->list.duplicate_shown.has_value());
  EXPECT_EQ(a->list.duplicate_shown->dialog.file_name, "f.zip");
  EXPECT_EQ(a->list.duplicate_queue.size(), 1u);
  EXPECT_EQ(rows_of(*a), 1u);

  answer(*a, 1);  // add another: passes the check once
  EXPECT_EQ(rows_of(*a), 2u);
  ASSERT_TRUE(a->list.duplicate_shown.has_value());  // the second arrival is asked now
  EXPECT_TRUE(a->list.duplicate_queue.empty());
  // The pass given by "add another" is used up by that one addition. Were the flag still set, the
  // next duplicate would slip in without a question.
  EXPECT_FALSE(a->frames.skip_duplicate_check);
}

TEST_F(DuplicatesTest, AnswersReplaceBringBackOrDrop) {
  {
    SCOPED_TRACE("overwrite");
    auto a = with_finished(0);
    a->handle_command(again());
    answer(*a, 2);
    // The old row and its finished file stay until the new download has succeeded.
    ASSERT_EQ(rows_of(*a), 2u);
    EXPECT_EQ(a->list.items[0].id, 1u);
    EXPECT_EQ(jvr_test::read_file(folder_ / "f.zip"), "old");
    const model::Item& fresh = a->list.items[1];
    // Keyed by the new row's id, the entry remembers which row and which file to replace once the
    // new download is done.
    EXPECT_EQ(a->overwrites.at(fresh.id), (Replacing{1, folder_ / "f.zip"}));
    // Once complete, the new row takes the old one's place and its file's name.
    const std::uint64_t id = fresh.id;
    // Nothing is really downloaded here: the test writes the finished file itself and then reports
    // the id as complete.
    fs::create_directories(fresh.dest.parent_path());
    jvr_test::write_file(fresh.dest, "new");
    a->finish_overwrites({id});
    ASSERT_EQ(rows_of(*a), 1u);
    EXPECT_EQ(a->list.items[0].id, id);
    EXPECT_EQ(a->list.items[0].dest, folder_ / "f.zip");
    EXPECT_EQ(jvr_test::read_file(folder_ / "f.zip"), "new");
  }
  {
    SCOPED_TRACE("overwrite, then the new download goes before it completes");
    // The setting 2 overwrites without asking, so no answer is needed and the second row is there
    // at once.
    auto a = with_finished(2);
    jvr_test::write_file(folder_ / "f.zip.jvr.part", "kept");
    a->list.items[0].status = model::Status::Stopped;
    a->handle_command(again());
    ASSERT_EQ(rows_of(*a), 2u);
    a->remove_download(a->list.items[1].id, false);
    // Called with no completed ids, it still drops the entry whose new row has been removed. The
    // old row and its partial file must come through untouched.
    a->finish_overwrites({});
    EXPECT_TRUE(a->overwrites.empty());
    ASSERT_EQ(rows_of(*a), 1u);
    EXPECT_EQ(a->list.items[0].id, 1u);
    EXPECT_EQ(jvr_test::read_file(folder_ / "f.zip.jvr.part"), "kept");
  }
  {
    SCOPED_TRACE("bring back a finished row");
    auto a = with_finished(0);
    a->handle_command(again());
    answer(*a, 3);
    EXPECT_EQ(rows_of(*a), 1u);
    ASSERT_EQ(a->windows.complete_windows.size(), 1u);
    EXPECT_EQ(a->windows.complete_windows[0].id, 1u);
    EXPECT_EQ(a->list.selection.selected, std::vector<std::uint64_t>{1});
  }
  {
    SCOPED_TRACE("cancel");
    auto a = with_finished(0);
    a->handle_command(again());
    // Set by hand because the `answer` helper marks the dialog as answered, which is not the same
    // as cancelled.
    a->list.duplicate_shown->dialog.state = Duplicate::State::Cancelled;
    a->resolve_duplicate();
    EXPECT_FALSE(a->list.duplicate_shown.has_value());
    ASSERT_EQ(rows_of(*a), 1u);
    EXPECT_EQ(a->list.items[0].id, 1u);
    EXPECT_EQ(jvr_test::read_file(folder_ / "f.zip"), "old");
  }
  {
    SCOPED_TRACE("the existing row went away meanwhile");
    auto a = with_finished(0);
    a->handle_command(again());
    // The row goes while its question is still open. "Bring back" then has nothing to show, so the
    // address is added as a new row and is not lost.
    a->remove_download(1, false);
    answer(*a, 3);
    ASSERT_EQ(rows_of(*a), 1u);
    EXPECT_NE(a->list.items[0].id, 1u);
  }
}

TEST_F(DuplicatesTest, AGoneFileIsReplacedWhateverTheSettingSays) {
  // The setting 3 would bring the old row back if its file were there, so a replaced row proves
  // that the missing file is looked at first.
  auto a = with_finished(3);
  fs::remove(folder_ / "f.zip");
  a->handle_command(again());
  ASSERT_EQ(rows_of(*a), 1u);
  EXPECT_NE(a->list.items[0].id, 1u);
  EXPECT_FALSE(a->list.duplicate_shown.has_value());
}

TEST_F(DuplicatesTest, HeldBackAddressesOfTheAddUrlWindowComeBackThroughTheRule) {
  auto a = with_finished(0);
  // The address is held back as a NewUrl, not as a command, so the answer leads to the file info
  // window and not straight to a new row. The question is still put after row 1 has been removed.
  a->ask_duplicate(1, Pending{NewUrl{*jvr_engine::url::Url::parse(kAddress), std::nullopt}});
  a->remove_download(1, false);
  a->bring_next_duplicate();
  answer(*a, 1);
  ASSERT_TRUE(a->windows.file_info.has_value());
  EXPECT_EQ(a->windows.file_info->url.str(), kAddress);
}

}  // namespace
}  // namespace skerrydownloadmanager::app

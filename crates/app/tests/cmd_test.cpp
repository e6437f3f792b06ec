// The UI command set: shortcuts, debug forms, and what App::run changes for each command.
#include <gtest/gtest.h>

#include "app_fixture.hpp"
#include "skerrydownloadmanager/app/cmd.hpp"
#include "skerrydownloadmanager/dialogs/delete_questions.hpp"
#include "skerrydownloadmanager/model/job.hpp"
#include "skerrydownloadmanager/options/options.hpp"

namespace skerrydownloadmanager::app {
namespace {

using K = Cmd::Kind;

// Tests put the result in a row's live field to make it count as running; setting the status to
// Downloading does not fill that field.
std::shared_ptr<model::Live> running_job() {
  // A job kind without work of its own: present, and cancelling it does nothing.
  return std::make_shared<model::Live>(model::Job(model::Job::Remote{}), 0);
}

TEST(Cmd, ShortcutsShownBesideTheCommands) {
  struct Case {
    Cmd command;
    std::optional<std::string_view> hint;
  };
  // A hint can depend on the payload and not just the kind: size 100 has Ctrl+0, while size 110
  // has none.
  const Case cases[] = {
      {Cmd(K::AddUrl), "Ctrl+N"},
      {Cmd(K::Remove), "Delete"},
      {Cmd(K::RemoveWithFiles), "Shift+Delete"},
      {Cmd(K::FindNext), "F3"},
      {Cmd(K::Properties), "Alt+Enter"},
      {Cmd::interface_size(100), "Ctrl+0"},
      {Cmd::interface_size(110), std::nullopt},
      {Cmd::at(K::StartQueue, 0), std::nullopt},
      {Cmd(K::None), std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.command.debug());
    EXPECT_EQ(Cmd::hint(c.command), c.hint);
  }
}

TEST(Cmd, DebugFormIsTheNameWithThePayload) {
  struct Case {
    Cmd command;
    std::string_view form;
  };
  // Text payloads are quoted with their inner quotes escaped, and optional ones are written as
  // Some(...) or None. Language(None) is therefore a language command without a language, unlike
  // the bare None, which is the command that does nothing.
  const Case cases[] = {
      {Cmd(K::AddUrl), "AddUrl"},
      {Cmd::at(K::StartQueue, 0), "StartQueue(0)"},
      {Cmd::with(K::Export, true), "Export(true)"},
      {Cmd::named(K::Theme, "dark \"x\""), "Theme(\"dark \\\"x\\\"\")"},
      {Cmd::language(std::nullopt), "Language(None)"},
      {Cmd::language("de"), "Language(Some(\"de\"))"},
      {Cmd::arrange(3), "Arrange(Some(3))"},
      {Cmd::draw_with(renderer::Api::OpenGl), "DrawWith(OpenGl)"},
      {Cmd::interface_size(125), "InterfaceSize(125)"},
      {Cmd(K::None), "None"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.form);
    EXPECT_EQ(c.command.debug(), c.form);
  }
  EXPECT_EQ(to_string(K::ResetColumns), "ResetColumns");
  // Equality covers the payload as well as the kind; the checks of pending commands further down
  // compare whole commands.
  EXPECT_NE(Cmd::at(K::StartQueue, 0), Cmd::at(K::StartQueue, 1));
}

// Gives each test an App built from chosen rows, without an engine, so a command's effect can be
// read straight from the App's fields.
class RunTest : public AppTest {
 protected:
  std::unique_ptr<App> with_rows(std::vector<model::Item> rows) {
    store::Loaded loaded;
    loaded.items = std::move(rows);
    auto a = make(std::move(loaded));
    // Cleared after the App is built, so that a flag found set later comes from the command under
    // test.
    a->links.list_dirty = false;
    return a;
  }
  model::Item row(std::uint64_t id, model::Status status) {
    model::Item r = item(id, "https://a.example/f.bin");
    // Each row gets a destination of its own from its id, since all rows share one address. No
    // file is created there.
    r.dest = data_folder() / ("f" + std::to_string(id) + ".bin");
    r.status = status;
    return r;
  }
};

TEST_F(RunTest, NoneChangesNothing) {
  auto a = with_rows({row(1, model::Status::Queued)});
  // The subject is a real row, so the lack of any change is due to the command and not to a
  // missing target.
  a->run(Cmd(K::None), 1, *context_);
  EXPECT_FALSE(a->links.list_dirty);
  EXPECT_TRUE(a->windows.pending_windows.commands.empty());
  EXPECT_EQ(a->list.items.size(), 1u);
}

TEST_F(RunTest, ResumeStartsOnlyWhatMayStartAndStopHoldsOnlyRunningRows) {
  auto a = with_rows({row(1, model::Status::Downloading), row(2, model::Status::Stopped),
                      row(3, model::Status::Complete), row(4, model::Status::Queued)});
  a->list.items[0].live = running_job();
  // Row 4 is left out on purpose: it stays Queued and serves below as a row without a job.
  a->list.selection.set_many(std::vector<std::uint64_t>{1, 2, 3});
  // With no subject the command works on the selection. Of the three rows only the stopped one may
  // start: row 1 already has a job and row 3 is complete.
  a->run(Cmd(K::Resume), std::nullopt, *context_);
  // Without an engine the start fails at once, which shows it was tried.
  EXPECT_EQ(a->list.items[1].status, model::Status::Error);
  EXPECT_EQ(a->list.items[0].status, model::Status::Downloading);
  EXPECT_EQ(a->list.items[2].status, model::Status::Complete);

  a->run(Cmd(K::Stop), 4, *context_);  // queued, no job
  EXPECT_FALSE(a->frames.held.contains(4));
  // The subject is given and row 1 has a job, so this time the id must land in held.
  a->run(Cmd(K::Stop), 1, *context_);
  EXPECT_TRUE(a->frames.held.contains(1));
}

TEST_F(RunTest, AddToQueueKeepsOneMembershipAndFinishedRowsOnlyInSyncQueues) {
  auto a = with_rows({row(1, model::Status::Complete), row(2, model::Status::Queued)});
  // The test writes to queues 0 and 1 by index, so both must exist before it goes on.
  ASSERT_GE(a->list.queues.size(), 2u);
  queue::Queue normal;
  normal.name = "Night";
  a->list.queues.push_back(normal);
  // Taken after the push, so it is the index of the new queue, which is not a sync queue.
  const std::size_t night = a->list.queues.size() - 1;
  a->list.queues[1].sync = true;

  // A complete row is turned away by an ordinary queue, then accepted by queue 1, which was just
  // marked as sync.
  a->run(Cmd::at(K::AddToQueue, night), 1, *context_);
  EXPECT_TRUE(a->list.queues[night].items.empty());
  a->run(Cmd::at(K::AddToQueue, 1), 1, *context_);
  EXPECT_EQ(a->list.queues[1].items, std::vector<std::uint64_t>{1});

  // Row 2 starts out in queue 0. The first command must move it to the night queue, and the
  // repeated one must not list it twice.
  a->list.queues[0].items = {2};
  a->run(Cmd::at(K::AddToQueue, night), 2, *context_);
  a->run(Cmd::at(K::AddToQueue, night), 2, *context_);
  EXPECT_EQ(a->list.queues[night].items, std::vector<std::uint64_t>{2});
  EXPECT_TRUE(a->list.queues[0].items.empty());
  EXPECT_TRUE(a->links.list_dirty);

  // The command carries no queue index; the row's own membership decides which queue it leaves.
  a->run(Cmd(K::RemoveFromQueue), 2, *context_);
  EXPECT_TRUE(a->list.queues[night].items.empty());
}

TEST_F(RunTest, QuestionsAreAskedOnlyWhereTheyMayBe) {
  auto a = with_rows({row(1, model::Status::Complete), row(2, model::Status::Complete)});
  a->list.items[1].torrent.emplace();
  queue::Queue extra;
  extra.name = "Extra";
  a->list.queues.push_back(extra);

  // The first two queues may not be deleted, and the third value is one past the end, which must
  // be ignored rather than used as an index.
  for (std::size_t q : {std::size_t{0}, std::size_t{1}, a->list.queues.size()}) {
    a->run(Cmd::at(K::DeleteQueue, q), std::nullopt, *context_);
    EXPECT_FALSE(a->windows.queue_delete.has_value()) << q;
  }
  // The queue added above is last in the list and is one that may be deleted.
  a->run(Cmd::at(K::DeleteQueue, a->list.queues.size() - 1), std::nullopt, *context_);
  ASSERT_TRUE(a->windows.queue_delete.has_value());
  EXPECT_EQ(a->windows.queue_delete->second,
            "Delete the queue \"Extra\"? Its downloads stay in the list.");

  // These two categories may not be deleted, so no question may be left waiting either.
  a->run(Cmd::of(K::DeleteCategory, model::Category::Tag::General), std::nullopt, *context_);
  a->run(Cmd::of(K::DeleteCategory, model::Category::Tag::Torrents), std::nullopt, *context_);
  EXPECT_TRUE(a->windows.pending_windows.commands.empty());

  a->run(Cmd(K::Redownload), 2, *context_);  // a torrent row
  EXPECT_FALSE(a->windows.redownload.has_value());
  a->run(Cmd(K::Redownload), 1, *context_);
  ASSERT_TRUE(a->windows.redownload.has_value());
  EXPECT_EQ(a->windows.redownload->first, 1u);
}

TEST_F(RunTest, SettingsCommandsMarkTheListForSaving) {
  struct Case {
    Cmd command;
    std::function<bool(const settings::Settings&)> changed;
  };
  // Each check expects the value after a single run. The toggle row therefore relies on
  // drop_target being off in a new App, and choosing a language must also record that the user was
  // asked.
  const Case cases[] = {
      {Cmd(K::LimiterOn), [](const auto& s) { return s.speed_limit_on; }},
      {Cmd(K::ToggleDropTarget), [](const auto& s) { return s.drop_target; }},
      {Cmd::with(K::DoubleClickOpen, true), [](const auto& s) { return s.double_click_open; }},
      {Cmd::named(K::Theme, "dark"), [](const auto& s) { return s.theme == "dark"; }},
      {Cmd::with(K::SmoothText, true), [](const auto& s) { return s.smooth_text; }},
      {Cmd::draw_with(renderer::Api::Vulkan),
       [](const auto& s) { return s.renderer == renderer::Api::Vulkan; }},
      {Cmd::language("en"), [](const auto& s) { return s.language == "en" && s.language_asked; }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.command.debug());
    // A new App for each case keeps one command's settings and dirty flag from satisfying the next
    // check.
    auto a = with_rows({});
    a->run(c.command, std::nullopt, *context_);
    EXPECT_TRUE(c.changed(a->list.settings));
    EXPECT_TRUE(a->links.list_dirty);
  }
}

TEST_F(RunTest, WindowsThatComeLaterAreKeptOnceAndFindNextWithoutASearchOpensFind) {
  auto a = with_rows({row(1, model::Status::Queued)});
  a->run(Cmd(K::FindNext), std::nullopt, *context_);
  a->run(Cmd(K::FindNext), std::nullopt, *context_);
  a->run(Cmd(K::Properties), std::nullopt, *context_);  // no subject: nothing
  a->run(Cmd(K::TorrentFiles), 1, *context_);           // not a torrent row: nothing
  // Both FindNext runs leave a single entry, and the two commands that had nothing to act on leave
  // none.
  EXPECT_EQ(a->windows.pending_windows.commands, (std::vector<Cmd>{Cmd(K::FindNext)}));
}

TEST_F(RunTest, OptionsOpensOneWindowOnTheGeneralPageAndASecondCommandKeepsIt) {
  auto a = with_rows({});
  a->run(Cmd(K::Options), std::nullopt, *context_);
  ASSERT_TRUE(a->windows.options_window);
  EXPECT_EQ(a->windows.options_window->tab, options::kGeneral);
  // Moving off the General page leaves a mark: a window built anew by the second command would be
  // back on General.
  a->windows.options_window->select(options::kSounds);
  a->run(Cmd(K::Options), std::nullopt, *context_);
  ASSERT_TRUE(a->windows.options_window);
  EXPECT_EQ(a->windows.options_window->tab, options::kSounds);
  EXPECT_TRUE(a->windows.pending_windows.commands.empty());
}

TEST_F(RunTest, RemoveWithoutConfirmationTakesTheRowsAwayButNotRunningOnes) {
  auto a = with_rows({row(1, model::Status::Stopped), row(2, model::Status::Downloading),
                      row(3, model::Status::Complete)});
  a->list.items[1].live = running_job();
  a->list.settings.confirm_delete = false;
  // Row 1 may go and row 2 may not, because it has a job. Row 3 is not selected, so it stays until
  // DeleteCompleted.
  a->list.selection.set_many(std::vector<std::uint64_t>{1, 2});
  a->run(Cmd(K::Remove), std::nullopt, *context_);
  ASSERT_EQ(a->list.items.size(), 2u);
  // Row 2 has moved up to the front, so from here on index 0 means id 2.
  EXPECT_EQ(a->list.items[0].id, 2u);
  a->run(Cmd(K::DeleteCompleted), std::nullopt, *context_);
  ASSERT_EQ(a->list.items.size(), 1u);
  EXPECT_EQ(a->list.items[0].id, 2u);

  // With the question on, nothing goes before the user answers.
  a->list.settings.confirm_delete = true;
  // Without its job the row could be removed, so only the unanswered question can be what keeps it
  // in the list.
  a->list.items[0].live.reset();
  a->run(Cmd(K::RemoveWithFiles), 2, *context_);
  EXPECT_EQ(a->list.items.size(), 1u);
  ASSERT_TRUE(a->windows.confirm_delete.has_value());
  EXPECT_EQ(a->windows.confirm_delete->ids, std::vector<std::uint64_t>{2});
  EXPECT_TRUE(a->windows.pending_windows.commands.empty());
}

TEST_F(RunTest, MoveRenameTakesSeveralTargetsWithoutASubject) {
  auto a = with_rows({row(1, model::Status::Complete), row(2, model::Status::Complete)});
  // Neither a subject nor a selection: there is nothing to move, so no dialog may be asked for.
  a->run(Cmd(K::MoveRename), std::nullopt, *context_);
  EXPECT_TRUE(a->windows.picks.empty());
  a->run(Cmd(K::MoveRename), 2, *context_);
  ASSERT_EQ(a->windows.picks.size(), 1u);
  EXPECT_EQ(a->windows.picks[0].kind, "app-move-rename");
  EXPECT_EQ(a->windows.move_pending, std::optional<std::uint64_t>(2));
  // Two selected rows use a different dialog key, and their ids are kept in move_many_ids instead
  // of move_pending. The first dialog is still unanswered, which is why two picks are expected.
  a->list.selection.set_many(std::vector<std::uint64_t>{1, 2});
  a->run(Cmd(K::MoveRename), std::nullopt, *context_);
  ASSERT_EQ(a->windows.picks.size(), 2u);
  EXPECT_EQ(a->windows.picks[1].kind, "app-move-many");
  EXPECT_EQ(a->list.move_many_ids, (std::vector<std::uint64_t>{1, 2}));
  EXPECT_TRUE(a->windows.pending_windows.commands.empty());
}

// Each command asks for its dialog once until it is answered, with the filters of its kind.
TEST_F(RunTest, ImportAndExportAskForTheirDialogsOnce) {
  struct Case {
    Cmd command;
    const char* key;
    std::vector<std::string> labels;
    std::optional<std::string> name;
  };
  // Both imports share one key and differ only in their filters. Only the exports suggest a file
  // name.
  const Case cases[] = {
      {Cmd::with(K::Export, false), "app-export-txt", {"TXT"}, "downloads.txt"},
      {Cmd::with(K::Export, true), "app-export-ef2", {"EF2"}, "downloads.ef2"},
      {Cmd::with(K::Import, false), "app-import", {"Lists of addresses", "All files"}, {}},
      {Cmd::with(K::Import, true), "app-import", {"EF2", "All files"}, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.command.debug());
    // Since the imports share a key, a pick left over from an earlier case could hide the next
    // one; a new App rules that out.
    auto a = with_rows({});
    a->run(c.command, std::nullopt, *context_);
    a->run(c.command, std::nullopt, *context_);
    ASSERT_EQ(a->windows.picks.size(), 1u);
    const Pick& pick = a->windows.picks[0];
    EXPECT_EQ(pick.kind, c.key);
    EXPECT_EQ(pick.title, c.command.kind() == K::Export ? "Export" : "Import");
    std::vector<std::string> labels;
    for (const auto& f : pick.filters)
      labels.push_back(f.label);
    EXPECT_EQ(labels, c.labels);
    EXPECT_EQ(pick.name, c.name);
    EXPECT_TRUE(a->windows.pending_windows.commands.empty());
  }
}

TEST_F(RunTest, AnExportThatCannotBeWrittenEndsInTheExportNotice) {
  auto a = with_rows({row(1, model::Status::Complete)});
  // Folders cannot be created under /proc, so the write fails whatever rights the test runs with.
  a->export_to(fs::path("/proc/no-such-folder/downloads.txt"), false);
  ASSERT_TRUE(a->windows.notice.has_value());
  EXPECT_EQ(a->windows.notice->title, "Export");
  // Only the start is compared, because the reason that follows can differ between systems.
  EXPECT_TRUE(a->windows.notice->message->starts_with("The list could not be saved: "))
      << *a->windows.notice->message;
}

}  // namespace
}  // namespace skerrydownloadmanager::app

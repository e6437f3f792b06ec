// Outside commands: which field wins, where an address goes, and which folders may come from
// outside.
#include <gtest/gtest.h>

#include <cstdlib>

#include "app_fixture.hpp"
#include "jvr_test/temp_dir.hpp"
#include "skerrydownloadmanager/app/folders.hpp"
#include "skerrydownloadmanager/dialogs/file_info.hpp"
#include "skerrydownloadmanager/rssdlg/window.hpp"
#include "skerrydownloadmanager/videodlg/dialog.hpp"

namespace skerrydownloadmanager::app {
namespace {

// Hands commands from outside to a new App and checks what they lead to: a row, a queue run, a
// window, a setting or nothing. A command may carry several fields at once, and the tests fix
// which one decides, where a silently added address is filed, and when a folder it names is
// accepted. No engine is given to the app, so a started download fails at once, which is how a
// test tells a start from a queued row. allowed_folder is also tested alone, against real folders
// and a link.
Command with_url(std::string url) {
  Command c;
  c.url = std::move(url);
  return c;
}

class OutsideTest : public AppTest {
 protected:
  std::unique_ptr<App> fresh() {
    auto a = make();
    a->list.download_dir = DownloadDir{downloads_.path(), true};
    // Cleared so that a test can tell a change made by its command from one made while the app was
    // set up.
    a->links.list_dirty = false;
    return a;
  }
  jvr_test::TempDir downloads_;
};

TEST_F(OutsideTest, TheOrderOfTheChecksDecidesWhichFieldWins) {
  jvr_test::TempDir tmp;
  // The upper-case ending checks that the file is known as a torrent whatever the case of its
  // name.
  jvr_test::write_file(tmp / "Linux.TORRENT", "d4:infod4:name1:xee");
  struct Case {
    const char* what;
    Command command;
    std::size_t rows;
    bool file_info;
    bool main;
    std::size_t torrents;
  };
  // Rows 1 to 3 carry a good address next to a stronger field, so a zero in each column shows that
  // the address was not looked at. The missing torrent file brings up the main window but no
  // torrent, and is not tried as a download address either.
  Case cases[] = {
      {"exit wins over an address", with_url("https://a.example/f.zip"), 0, false, false, 0},
      {"the start-up command is dropped", with_url("https://a.example/f.zip"), 0, false, false, 0},
      {"a site change is all", with_url("https://a.example/f.zip"), 0, false, false, 0},
      {"an empty command shows the window", Command{}, 0, false, true, 0},
      {"a torrent file in capitals", with_url((tmp / "Linux.TORRENT").string()), 0, false, true, 1},
      {"a missing torrent file is no address", with_url((tmp / "gone.torrent").string()), 0, false,
       true, 0},
      {"a magnet link", with_url("magnet:?xt=urn:btih:0123456789abcdef0123456789abcdef01234567"), 0,
       false, true, 1},
      {"a torrent on the web", with_url("https://a.example/x.torrent"), 0, false, true, 1},
      {"an address waits for the file information window", with_url("https://a.example/f.zip"), 0,
       true, true, 0},
      {"a silent address is added at once", with_url("https://a.example/f.zip"), 1, false, false,
       0},
      {"a video page opens the video window", Command{}, 0, false, true, 0},
  };
  // These fields are set by position, so a case added or moved in the table above shifts the
  // indexes here.
  cases[0].command.exit = true;
  cases[1].command.startup = true;
  cases[2].command.panel_hide_site = "a.example";
  cases[9].command.silent = true;
  cases[10].command.video_page = "https://videos.example/watch";
  for (Case& c : cases) {
    SCOPED_TRACE(c.what);
    // A new app for each case, since windows and rows left by one command would count towards the
    // next.
    auto a = fresh();
    a->handle_command(c.command);
    EXPECT_EQ(a->list.items.size(), c.rows);
    EXPECT_EQ(a->windows.file_info.has_value(), c.file_info);
    EXPECT_EQ(a->windows.pending_windows.main, c.main);
    EXPECT_EQ(a->windows.pending_windows.torrents.size(), c.torrents);
    EXPECT_EQ(a->windows.video_dialog.has_value(), c.command.video_page.has_value());
  }
  // The table only shows that these two commands leave the address alone. Here their own effects
  // are checked: exit sets quitting, and a site goes into the settings and marks the list as
  // changed.
  auto a = fresh();
  Command exit = with_url("https://a.example/f.zip");
  exit.exit = true;
  a->handle_command(exit);
  EXPECT_TRUE(a->frames.quitting);

  Command hide = with_url("https://a.example/f.zip");
  hide.panel_hide_site = "a.example";
  a->handle_command(hide);
  EXPECT_EQ(a->list.settings.video_panel_sites, "a.example");
  EXPECT_TRUE(a->links.list_dirty);
}

TEST_F(OutsideTest, StartQueueAloneStartsTheMainQueueWithoutTheWindow) {
  auto a = fresh();
  Command start;
  start.start_queue = true;
  // Makes sure the flag is down beforehand; it is the only trace that the run of an empty queue
  // leaves.
  ASSERT_FALSE(a->links.list_dirty);
  a->handle_command(start);
  // The main queue ran: with nothing in it, its run ended at once and the list changed.
  EXPECT_FALSE(a->list.queues[0].running);
  EXPECT_TRUE(a->links.list_dirty);
  EXPECT_FALSE(a->windows.pending_windows.main);
}

TEST_F(OutsideTest, DirectAddsQueueOrStartAndFileTheRowAsAsked) {
  struct Case {
    const char* what;
    bool show_start_dialog;
    bool only_add_to_queue;
    bool later;
    std::optional<std::string> queue;
    std::optional<std::string> category;
    std::optional<std::string> referer;
    bool queued;
    // The queue whose members are checked. In the case that starts the row, it is the main queue,
    // which must not hold it.
    std::size_t queue_index;
    model::Category filed;
    const char* source;
  };
  // The order of the strings is queue, category, referer. Unknown names fall back to the main
  // queue and to the category that fits the file: "documents" does not match "Documents", so
  // pack.zip is filed under Compressed. A referer alone turns the source into the browser.
  const Case cases[] = {
      {"later with the dialog on", true, false, true, std::nullopt, std::nullopt, std::nullopt,
       true, 0, model::Category::Tag::Compressed, "Added from the command line"},
      {"only-add-to-queue without the dialog", false, true, false, std::nullopt, std::nullopt,
       std::nullopt, true, 0, model::Category::Tag::Compressed, "Added from the command line"},
      {"started without the dialog", false, false, false, std::nullopt, std::nullopt,
       "https://a.example/", false, 0, model::Category::Tag::Compressed, "Added from the browser"},
      {"an unknown queue and category key", false, false, true, "nope", "documents", std::nullopt,
       true, 0, model::Category::Tag::Compressed, "Added from the command line"},
      {"a named queue and category", false, false, true, "Synchronization", "Documents",
       std::nullopt, true, 1, model::Category::Tag::Documents, "Added from the command line"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    auto a = fresh();
    a->list.settings.show_start_dialog = c.show_start_dialog;
    a->list.settings.only_add_to_queue = c.only_add_to_queue;
    ASSERT_GE(a->list.queues.size(), 2u);
    // Gives the second queue the name that the last case asks for, whatever it was called before.
    a->list.queues[1].name = "Synchronization";
    Command command = with_url("https://a.example/pack.zip");
    // Silent adds the row without the file information window, also when the start dialog is
    // switched on, as in the first case.
    command.silent = true;
    command.later = c.later;
    command.queue = c.queue;
    command.category = c.category;
    command.referer = c.referer;
    a->handle_command(command);
    ASSERT_EQ(a->list.items.size(), 1u);
    const model::Item& row = a->list.items[0];
    EXPECT_EQ(row.category, c.filed);
    EXPECT_TRUE(row.name_from_url);
    EXPECT_EQ(row.log.front().text, c.source);
    // Looks at membership and not at status, so a row put into the wrong queue is noticed as well.
    const auto& members = a->list.queues[c.queue_index].items;
    EXPECT_EQ(std::ranges::find(members, row.id) != members.end(), c.queued);
    // Without an engine a start fails at once: the row was started, not queued.
    EXPECT_EQ(row.status == model::Status::Error, !c.queued);
  }
}

TEST(AllowedFolder, OnlyAbsoluteFoldersInsideTheRootsWithoutDotDot) {
  jvr_test::TempDir tmp;
  fs::create_directories(tmp / "downloads" / "music");
  fs::create_directories(tmp / "chosen");
  fs::create_directories(tmp / "elsewhere");
  // By its path the link lies inside a root, but it leads out of it. The check has to follow links
  // to refuse it.
  fs::create_directory_symlink(tmp / "elsewhere", tmp / "downloads" / "link");
  const std::vector<fs::path> roots{tmp / "downloads", tmp / "chosen"};
  struct Case {
    std::string dir;
    bool allowed;
  };
  // A folder that does not exist yet is allowed if it would lie inside a root. Any ".." is
  // refused, even in downloads/music/../music, which ends up inside; relative and empty paths are
  // refused too.
  const Case cases[] = {
      {(tmp / "downloads").string(), true},
      {(tmp / "downloads" / "music").string(), true},
      {(tmp / "downloads" / "new" / "deeper").string(), true},
      {(tmp / "chosen").string(), true},
      {(tmp / "elsewhere").string(), false},
      {(tmp / "downloads" / "link").string(), false},
      {(tmp / "downloads" / "music" / ".." / "music").string(), false},
      {(tmp / "downloads" / ".." / "elsewhere").string(), false},
      {"downloads/music", false},
      {"", false},
      {"/", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.dir);
    EXPECT_EQ(allowed_folder(c.dir, roots).has_value(), c.allowed);
  }
}

TEST_F(OutsideTest, AFolderFromOutsideIsUsedOnlyWhenAllowedElseTheUserIsAsked) {
  jvr_test::TempDir elsewhere;
  auto a = fresh();
  a->list.settings.show_start_dialog = false;
  // The folder history counts as allowed ground beside the download folder: this one lies outside
  // downloads_ and is accepted because the user chose it before.
  a->list.settings.folder_history = {elsewhere.path().string()};
  Command chosen = with_url("https://a.example/one.zip");
  chosen.dir = (elsewhere / "sub").string();
  chosen.later = true;
  a->handle_command(chosen);
  ASSERT_EQ(a->list.items.size(), 1u);
  // Neither the folder "sub" nor the file has to exist. weakly_canonical resolves the part that
  // does and appends the rest, giving the resolved form that the row stores.
  EXPECT_EQ(a->list.items[0].dest.parent_path(), fs::weakly_canonical(elsewhere / "sub"));

  jvr_test::TempDir outside;
  // Three ways to miss: an absolute folder outside the roots, a relative one, and one that begins
  // in the download folder but climbs out with "..".
  for (const std::string& dir : {outside.path().string(), std::string("relative/folder"),
                                 (downloads_ / ".." / outside.path().filename()).string()}) {
    SCOPED_TRACE(dir);
    auto b = fresh();
    b->list.settings.show_start_dialog = false;
    Command command = with_url("https://a.example/two.zip");
    command.dir = dir;
    command.later = true;
    b->handle_command(command);
    // The command asked to be added for later without a dialog, yet a refused folder turns it into
    // a question instead of quietly using another folder.
    EXPECT_TRUE(b->list.items.empty());
    ASSERT_TRUE(b->windows.file_info.has_value());
    // The refused folder is taken out of the command, so the window cannot carry it on when the
    // user confirms.
    EXPECT_FALSE(b->windows.file_info->command.dir.has_value());
  }
}

TEST_F(OutsideTest, ShowHooksAnswerOnlyInTestMode) {
  ::unsetenv("JVR_TEST_SHOW");
  Command show;
  show.show = "about";
  auto a = fresh();
  a->handle_command(show);  // handled as if it named no window
  EXPECT_TRUE(a->windows.pending_windows.commands.empty());
  EXPECT_TRUE(a->windows.pending_windows.named.empty());
  EXPECT_FALSE(a->windows.about_open);

  ::setenv("JVR_TEST_SHOW", "1", 1);
  // The same command as before, so the variable alone makes the difference.
  a->handle_command(show);
  // The part after the colon picks a page within the window: "rules" gives page 1.
  show.show = "rss:rules";
  a->handle_command(show);
  show.show = "no-such-window";
  a->handle_command(show);
  ::unsetenv("JVR_TEST_SHOW");
  // The variable is removed before these checks, so a fatal failure among them cannot leave test
  // mode on for later tests in the same process.
  EXPECT_TRUE(a->windows.pending_windows.main);
  EXPECT_TRUE(a->windows.about_open);
  EXPECT_TRUE(a->windows.pending_windows.commands.empty());
  ASSERT_TRUE(a->windows.rss_window.has_value());
  EXPECT_EQ(a->windows.rss_window->page, 1u);
  // The unknown name opened nothing and is not left waiting in the list of named windows either.
  EXPECT_TRUE(a->windows.pending_windows.named.empty());
}

}  // namespace
}  // namespace skerrydownloadmanager::app

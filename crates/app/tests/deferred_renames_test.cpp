// Names chosen while a download ran, applied once it has finished, or refused with the reason.
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "app_fixture.hpp"
#include "jvr_engine/rt/runtime.hpp"
#include "jvr_test/http_server.hpp"
#include "jvr_test/temp_dir.hpp"
#include "skerrydownloadmanager/dialogs/complete.hpp"
#include "skerrydownloadmanager/progress/progress.hpp"

namespace skerrydownloadmanager::app {
namespace {

using namespace std::chrono_literals;

// Puts finished rows with a wanted name through apply_deferred_rename and checks the row, the disk
// and the windows. The call returns true once a rename is under way, and poll then has to run
// until work.finished_renames is empty before the new path can be checked. It returns false when
// the rename is refused or there is none to do, and then there is nothing to wait for. The last
// two tests start from loaded rows instead and let poll apply the names by itself.
class DeferredRenames : public AppTest {
 public:
  // The default download folder is a directory apart from `folder`, so a row is refused for
  // sharing it just where a case points the row there.
  void SetUp() override {
    AppTest::SetUp();
    app = make();
    app->list.download_dir.path = downloads.path();
    folder = data_folder() / "files";
    fs::create_directories(folder);
  }
  // Adds a row without creating its file, which is up to the caller. The reference points into
  // list.items, and adding another row may leave it dangling, so a case that needs a second row
  // adds that one first.
  model::Item& finished(std::uint64_t id, const fs::path& dest, std::string wanted) {
    model::Item r = item(id, "https://example.com/file");
    r.dest = dest;
    r.file_name = dest.filename().string();
    r.status = model::Status::Complete;
    // An empty string still counts as a wanted name here; a test that wants none has to reset the
    // field.
    r.rename_on_complete = std::move(wanted);
    app->list.items.push_back(std::move(r));
    return app->list.items.back();
  }
  // Polls until every rename has reported, within a generous time.
  void renames_end() {
    const auto deadline = std::chrono::steady_clock::now() + 60s;
    while (!app->work.finished_renames.empty() && std::chrono::steady_clock::now() < deadline) {
      app->poll();
      std::this_thread::sleep_for(5ms);
    }
    // A fatal assertion leaves this helper alone, so after a timeout the calling test still goes
    // on to its own checks.
    ASSERT_TRUE(app->work.finished_renames.empty());
  }

  // Declared before app, so the directory is removed after the App that saves into it is gone.
  jvr_test::TempDir downloads;
  std::unique_ptr<App> app;
  fs::path folder;
};

// A refusal is settled within the call: the wish is dropped, the reason becomes the row's last log
// line, the path stays and no rename is left to report.
TEST_F(DeferredRenames, ARefusedRenameKeepsTheNameAndSaysWhy) {
  struct Case {
    const char* what;
    // Lays out the disk, the settings and the list for one case, and returns the row whose rename
    // is to be refused.
    std::function<model::Item&(DeferredRenames&)> make_row;
    const char* sentence;
  };
  const Case cases[] = {
      {"a gallery saving into the default download folder",
       [](DeferredRenames& t) -> model::Item& {
         // The row's path is the default download folder itself, so renaming it would move the
         // place where other downloads are saved.
         auto& r = t.finished(1, t.downloads.path(), "Pictures");
         r.gallery = model::GallerySpec{};
         return r;
       },
       "This folder is shared with another download or save folder"},
      {"a folder from the folder history",
       [](DeferredRenames& t) -> model::Item& {
         fs::create_directories(t.folder / "kept");
         // The history entry ends in a slash and the row's path does not; they must still be seen
         // as the same folder.
         t.app->list.settings.folder_history = {(t.folder / "kept/").string()};
         return t.finished(1, t.folder / "kept", "Other");
       },
       "This folder is shared with another download or save folder"},
      {"a folder holding another download's file",
       [](DeferredRenames& t) -> model::Item& {
         fs::create_directories(t.folder / "both");
         model::Item other = item(2, "https://example.com/other");
         // The other row's path is a file inside the folder, not the folder itself, so comparing
         // the two paths for equality would not find the clash.
         other.dest = t.folder / "both" / "other.bin";
         t.app->list.items.push_back(std::move(other));
         return t.finished(1, t.folder / "both", "Mine");
       },
       "This folder is shared with another download or save folder"},
      {"a folder an RSS rule saves into",
       [](DeferredRenames& t) -> model::Item& {
         fs::create_directories(t.folder / "shows");
         rss::Rule rule = rss::Rule::make(1, "Shows");
         // The spaces around the rule's folder must not hide that it is the row's folder.
         rule.folder = " " + (t.folder / "shows").string() + " ";
         t.app->work.rss.rules.push_back(std::move(rule));
         return t.finished(1, t.folder / "shows", "Episodes");
       },
       "This folder is shared with another download or save folder"},
      {"a folder that held files before",
       [](DeferredRenames& t) -> model::Item& {
         fs::create_directories(t.folder / "old");
         auto& r = t.finished(1, t.folder / "old", "New");
         // The folder is empty on disk, so the flag alone has to cause the refusal.
         r.preexisting_folder = true;
         return r;
       },
       "This folder holds files from outside this download"},
      {"a folder with a file the download did not write",
       [](DeferredRenames& t) -> model::Item& {
         fs::create_directories(t.folder / "mixed");
         jvr_test::write_file(t.folder / "mixed" / "mine.txt", "1");
         jvr_test::write_file(t.folder / "mixed" / "theirs.txt", "2");
         auto& r = t.finished(1, t.folder / "mixed", "New");
         // theirs.txt is on disk but not in this list, which is what marks the folder as holding
         // something foreign.
         r.written_files = std::vector<fs::path>{t.folder / "mixed" / "mine.txt"};
         return r;
       },
       "This folder holds files from outside this download"},
      {"a later volume of a split archive",
       [](DeferredRenames& t) -> model::Item& {
         jvr_test::write_file(t.folder / "a.part2.rar", "rar");
         return t.finished(1, t.folder / "a.part2.rar", "b");
       },
       "Split archive volumes keep their names for extraction"},
      {"a single-file torrent",
       [](DeferredRenames& t) -> model::Item& {
         jvr_test::write_file(t.folder / "movie.mkv", "mkv");
         auto& r = t.finished(1, t.folder / "movie.mkv", "film");
         r.torrent = torrents::TorrentSpec{.hash = "ab", .folder = t.folder};
         return r;
       },
       "A single-file torrent keeps its name"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // A new App for each case keeps rows, rules and history from leaking into the next one. The
    // download folder has to be set again, as SetUp set it on the App being replaced.
    app = make();
    app->list.download_dir.path = downloads.path();
    model::Item& r = c.make_row(*this);
    const std::uint64_t id = r.id;
    const fs::path before = r.dest;

    EXPECT_FALSE(app->apply_deferred_rename(id));
    // Found by id and not by position: in the case with two downloads, the other row comes first.
    const auto& after = *std::ranges::find(app->list.items, id, &model::Item::id);
    EXPECT_FALSE(after.rename_on_complete.has_value());
    EXPECT_EQ(after.log.back().text, c.sentence);
    EXPECT_EQ(after.dest, before);
    EXPECT_TRUE(fs::exists(before));
    EXPECT_TRUE(app->work.finished_renames.empty());
  }
}

// The wanted name replaces the stem and the rest is kept: "Clip" turns Video.mp4 into Clip.mp4 and
// Video.en.vtt into Clip.en.vtt. Other.vtt is also listed as produced, but does not share the stem
// and keeps its name.
TEST_F(DeferredRenames, AFinishedFileTakesItsNewNameAndItsSideFilesFollow) {
  // Each file holds its own first name, so reading it after the move shows which file ended up
  // where.
  for (const char* name : {"Video.mp4", "Video.en.vtt", "Video.jpg", "Other.vtt"})
    jvr_test::write_file(folder / name, name);
  auto& r = finished(1, folder / "Video.mp4", "Clip");
  r.produced = {folder / "Video.en.vtt", folder / "Video.jpg", folder / "Other.vtt"};
  // This window took its path from the row before the rename, so it has to be updated along with
  // the row.
  app->windows.complete_windows.push_back(dialogs::Complete::of(r, {}));

  EXPECT_TRUE(app->apply_deferred_rename(1));
  // The wish is cleared as soon as the rename starts, before it has ended, so it cannot be applied
  // a second time.
  EXPECT_FALSE(app->list.items[0].rename_on_complete.has_value());
  renames_end();

  EXPECT_EQ(app->list.items[0].dest, folder / "Clip.mp4");
  EXPECT_EQ(app->list.items[0].file_name, "Clip.mp4");
  EXPECT_EQ(app->windows.complete_windows[0].dest, folder / "Clip.mp4");
  EXPECT_EQ(jvr_test::read_file(folder / "Clip.mp4"), "Video.mp4");
  EXPECT_EQ(jvr_test::read_file(folder / "Clip.en.vtt"), "Video.en.vtt");
  EXPECT_EQ(jvr_test::read_file(folder / "Clip.jpg"), "Video.jpg");
  EXPECT_EQ(jvr_test::read_file(folder / "Other.vtt"), "Other.vtt");
  EXPECT_FALSE(fs::exists(folder / "Video.mp4"));
}

// "Trip" from the progress window beats the row's "Ignored". Trip.mp4 belongs to someone else, so
// the file becomes Trip (1).mp4 and the existing one is left as it was.
TEST_F(DeferredRenames, ATakenNameIsNumberedAndTheNameTypedInTheProgressWindowWins) {
  jvr_test::write_file(folder / "video.mp4", "mine");
  jvr_test::write_file(folder / "Trip.mp4", "someone else's");
  finished(1, folder / "video.mp4", "Ignored");
  app->windows.progress_windows.push_back(progress::Progress{.id = 1});
  app->windows.progress_windows[0].commit_rename("Trip");

  EXPECT_TRUE(app->apply_deferred_rename(1));
  // The request is taken out of the window by the call.
  EXPECT_FALSE(app->windows.progress_windows[0].rename_request.has_value());
  renames_end();

  EXPECT_EQ(app->list.items[0].dest, folder / "Trip (1).mp4");
  EXPECT_EQ(app->list.items[0].file_name, "Trip (1).mp4");
  EXPECT_EQ(jvr_test::read_file(folder / "Trip (1).mp4"), "mine");
  EXPECT_EQ(jvr_test::read_file(folder / "Trip.mp4"), "someone else's");
}

// The call still returns true, because the lost file is noticed when the rename runs; the failure
// comes back through poll, to the row's log and to a notice.
TEST_F(DeferredRenames, AFailedRenameKeepsThePathAndTellsTheUser) {
  finished(1, folder / "vanished.bin", "New");  // the file is gone from the disk
  EXPECT_TRUE(app->apply_deferred_rename(1));
  renames_end();

  EXPECT_EQ(app->list.items[0].dest, folder / "vanished.bin");
  // The system's own text for error 2, ENOENT, follows the fixed beginning.
  const std::string sentence =
      "The file could not be moved: No such file or directory (os error 2)";
  EXPECT_EQ(app->list.items[0].log.back().text, sentence);
  ASSERT_TRUE(app->windows.notice.has_value());
  EXPECT_EQ(app->windows.notice->title, "Move/Rename");
  EXPECT_EQ(app->windows.notice->message, sentence);
}

// Two ways to have no work: a row without a wanted name, and an id that no row has.
TEST_F(DeferredRenames, NothingWantedMeansNothingToWaitFor) {
  jvr_test::write_file(folder / "plain.bin", "x");
  auto& r = finished(1, folder / "plain.bin", "");
  r.rename_on_complete.reset();
  EXPECT_FALSE(app->apply_deferred_rename(1));
  EXPECT_FALSE(app->apply_deferred_rename(42));
  EXPECT_TRUE(app->work.finished_renames.empty());
}

// The row is already Complete when loaded, so no download will end and trigger its rename. Making
// the App puts its id in deferred_waiting, and the first poll takes it from there and starts the
// rename.
TEST_F(DeferredRenames, RenamesLeftFromTheLastRunAreAppliedByThePoll) {
  jvr_test::write_file(data_folder() / "f.bin", "kept");
  store::Loaded loaded;
  loaded.items = {item(1, "https://example.com/f.bin")};
  loaded.items[0].status = model::Status::Complete;
  loaded.items[0].rename_on_complete = "Renamed";
  app = make(std::move(loaded));
  ASSERT_EQ(app->work.deferred_waiting, std::vector<std::uint64_t>{1});

  app->poll();
  EXPECT_TRUE(app->work.deferred_waiting.empty());
  renames_end();
  EXPECT_EQ(app->list.items[0].dest, data_folder() / "Renamed.bin");
  EXPECT_EQ(jvr_test::read_file(data_folder() / "Renamed.bin"), "kept");
}

TEST_F(DeferredRenames, DownloadsFinishingThroughThePollAreRenamedAndReportedAsOneGroup) {
  jvr_test::HttpServer server;
  const std::string body(100'000, 'r');
  jvr_test::FileResource file;
  file.body = body;
  server.on_file("/report.bin", file);
  store::Loaded loaded;
  // Both rows fetch the same address, so each needs a path of its own; the shared group number
  // makes them end in one report.
  for (const std::uint64_t id : {1, 2}) {
    model::Item r = item(id, server.url("/report.bin").c_str());
    r.dest = folder / ("part" + std::to_string(id) + ".bin");
    r.file_name = r.dest.filename().string();
    r.group = 9;
    loaded.items.push_back(std::move(r));
  }
  loaded.items[0].rename_on_complete = "Report";
  app = make(std::move(loaded), std::make_shared<jvr_engine::rt::Runtime>(2));
  app->start(1, false);
  app->start(2, false);

  const auto deadline = std::chrono::steady_clock::now() + 120s;
  // Both conditions are needed: a row may lose its live job while its rename is still running, and
  // its path would then be checked too early.
  auto ended = [&] {
    return std::ranges::none_of(app->list.items, [](const auto& r) { return r.live != nullptr; }) &&
           app->work.finished_renames.empty();
  };
  while (!ended() && std::chrono::steady_clock::now() < deadline) {
    app->poll();
    std::this_thread::sleep_for(10ms);
  }
  // Asked again, since the loop also ends at the deadline.
  ASSERT_TRUE(ended());
  for (const auto& r : app->list.items)
    ASSERT_EQ(r.status, model::Status::Complete) << r.error.value_or("");

  EXPECT_EQ(app->list.items[0].dest, folder / "Report.bin");
  EXPECT_EQ(jvr_test::read_file(folder / "Report.bin"), body);
  EXPECT_FALSE(fs::exists(folder / "part1.bin"));
  EXPECT_EQ(app->list.items[1].dest, folder / "part2.bin");
  // Grouped downloads open no window each; one group window counts both files and 2 × 100,000 =
  // 200,000 bytes.
  EXPECT_TRUE(app->windows.complete_windows.empty());
  ASSERT_EQ(app->windows.group_done_windows.size(), 1u);
  EXPECT_EQ(app->windows.group_done_windows[0].finished, 2u);
  EXPECT_EQ(app->windows.group_done_windows[0].total_bytes, 2 * body.size());
}

}  // namespace
}  // namespace skerrydownloadmanager::app

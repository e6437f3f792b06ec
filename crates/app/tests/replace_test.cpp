// Replacing a download: which files go at once, and an overwritten file that goes only when
// the new download succeeds.
#include <gtest/gtest.h>

#include <algorithm>
#include <thread>

#include "app_fixture.hpp"
#include "jvr_test/http_server.hpp"
#include "jvr_test/temp_dir.hpp"
#include "skerrydownloadmanager/app/replace.hpp"
#include "skerrydownloadmanager/model/job.hpp"

namespace skerrydownloadmanager::app {
namespace {

using namespace std::chrono_literals;

// Rows differ by id, target and status alone, so whatever a test finds claimed comes from the
// paths and not from the address. No live run is attached; a test that needs a running row sets
// `live` itself.
model::Item row_of(std::uint64_t id, const fs::path& dest, model::Status status) {
  model::Item r = item(id, "https://a.example/f.bin");
  r.dest = dest;
  r.status = status;
  return r;
}

// The expected lists are compared as they stand, so the order counts too: the target, then its
// .jvr.json, then its .jvr.part.
TEST(ReplacedFiles, OwnFilesGoButNoneThatAnotherRowNames) {
  // Nothing is written here. The answer has to come from the rows alone, whether or not the files
  // exist.
  const fs::path d = "/downloads";
  struct Case {
    const char* what;
    std::vector<model::Item> rows;
    bool overwrite;
    std::vector<fs::path> files;
  };
  // The target is listed for a finished row that is not being overwritten. A name drops out when
  // another row claims it: row 2 with target f.bin.jvr.part takes that one name from row 1 and
  // leaves f.bin.jvr.json. Names are compared without regard to letter case, also beyond ASCII, so
  // Ärger.bin and ärger.BIN are one target, and their side files clash as well.
  const Case cases[] = {
      {"finished",
       {row_of(1, d / "f.bin", model::Status::Complete)},
       false,
       {d / "f.bin", d / "f.bin.jvr.json", d / "f.bin.jvr.part"}},
      {"unfinished keeps its target",
       {row_of(1, d / "f.bin", model::Status::Stopped)},
       false,
       {d / "f.bin.jvr.json", d / "f.bin.jvr.part"}},
      {"overwritten: the finished file waits for the new download",
       {row_of(1, d / "f.bin", model::Status::Complete)},
       true,
       {d / "f.bin.jvr.json", d / "f.bin.jvr.part"}},
      {"another row names the same target in other letter case",
       {row_of(1, d / "Ärger.bin", model::Status::Complete),
        row_of(2, d / "ärger.BIN", model::Status::Stopped)},
       false,
       {}},
      {"another row's target is this row's part file",
       {row_of(1, d / "f.bin", model::Status::Stopped),
        row_of(2, d / "f.bin.jvr.part", model::Status::Complete)},
       false,
       {d / "f.bin.jvr.json"}},
      {"no such row", {row_of(1, d / "f.bin", model::Status::Complete)}, false, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The label doubles as a switch: 9 is an id that no row has. Rewording that label would ask
    // for row 1 instead, and the case would fail.
    const std::uint64_t id = std::string_view(c.what) == "no such row" ? 9 : 1;
    EXPECT_EQ(replaced_files(c.rows, id, c.overwrite), c.files);
  }
}

// Unlike replaced_files, this looks at a real folder, because the names a video helper leaves,
// such as clip.f137.mp4, cannot be worked out from the row.
TEST(VideoLeftovers, TheHelpersFilesOfTheStemButNoneAnotherRowClaims) {
  jvr_test::TempDir tmp;
  const fs::path d = tmp.path();
  // The names that differ in the first letter alone need a file system that tells letter case
  // apart; elsewhere they would be one file and the expected lists would not hold.
  for (const char* name : {"clip.mp4", "clip.mp4.part", "clip.f137.mp4", "clip.en.vtt",
                           "Clip.en.vtt", "Clip.mp4.part", "notes.txt"})
    jvr_test::write_file(d / name, "x");
  model::Item video = row_of(1, d / "clip.mp4", model::Status::Stopped);
  video.video = model::VideoSpec{};
  // Being recorded in `parts` is not enough. The capitalised file belongs to the other row's stem
  // and the third path lies in another folder, so neither is in an expected list.
  video.video->parts = {d / "clip.en.vtt", d / "Clip.en.vtt", tmp / "elsewhere" / "clip.en.vtt"};
  const model::Item other_case = row_of(3, d / "Clip.mp4", model::Status::Stopped);
  // This target's stem is clip.en, so the row claims what begins with "clip.en.". That takes
  // clip.en.vtt away from the video row although the row recorded it, while clip.f137.mp4 stays
  // with the video row.
  const model::Item subtitles_row = row_of(2, d / "clip.en.srt", model::Status::Stopped);
  // The same row without its video part shows that a matching stem alone hands over no files.
  model::Item plain = video;
  plain.video.reset();
  struct Case {
    const char* what;
    std::vector<model::Item> rows;
    bool replacing;
    std::vector<std::string> names;
  };
  const Case cases[] = {
      {"removed: working files and the recorded subtitles, in this letter case only",
       {video, other_case},
       false,
       {"clip.en.vtt", "clip.f137.mp4", "clip.mp4.part"}},
      {"a row whose target begins clip.en. claims that prefix",
       {video, other_case, subtitles_row},
       false,
       {"clip.f137.mp4", "clip.mp4.part"}},
      {"replaced: the finished side files go too",
       {video, other_case},
       true,
       {"clip.en.vtt", "clip.f137.mp4", "clip.mp4", "clip.mp4.part"}},
      {"not a video row", {plain}, false, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<std::string> names;
    for (const fs::path& p : video_leftovers(c.rows, 1, c.replacing)) {
      EXPECT_EQ(p.parent_path(), d);
      names.push_back(p.filename().string());
    }
    // The names are sorted so that the order in which they are found does not matter; the expected
    // lists are written in sorted order.
    std::ranges::sort(names);
    EXPECT_EQ(names, c.names);
  }
}

// Video rows deleted with their files in one removal: each takes its own leftovers, asked of the
// names the whole list claimed before any row left, and none that a staying row claims.
TEST_F(AppTest, VideoRowsDeletedTogetherTakeTheirLeftoversAndNoneAStayingRowClaims) {
  jvr_test::TempDir tmp;
  const fs::path d = tmp.path();
  // Two stems, so that a file taken by the wrong row or missed by both would show, plus the
  // subtitles file that the staying row owns.
  for (const char* name : {"clip.mp4.part", "clip.f137.mp4", "clip.en.vtt", "talk.mp4.part",
                           "talk.f140.m4a", "clip.en.srt"})
    jvr_test::write_file(d / name, "x");
  store::Loaded loaded;
  for (const auto& [id, name] : {std::pair{1, "clip.mp4"}, std::pair{2, "talk.mp4"}}) {
    loaded.items.push_back(row_of(id, d / name, model::Status::Stopped));
    loaded.items.back().video = model::VideoSpec{};
  }
  // It stays, and claims the names that begin "clip.en.".
  loaded.items.push_back(row_of(3, d / "clip.en.srt", model::Status::Complete));
  auto a = make(std::move(loaded));

  a->remove_downloads({1, 2}, true);
  // The files go through the trashing work, so it has to finish first; looking earlier could find
  // files that are still about to go.
  a->work.trashing.finish();

  ASSERT_EQ(a->list.items.size(), 1u);
  for (const char* gone : {"clip.mp4.part", "clip.f137.mp4", "talk.mp4.part", "talk.f140.m4a"})
    EXPECT_FALSE(fs::exists(d / gone)) << gone;
  // clip.en.vtt begins with the deleted row's stem, yet it survives because row 3, with the stem
  // clip.en, claims it and is still in the list.
  for (const char* kept : {"clip.en.vtt", "clip.en.srt"})
    EXPECT_TRUE(fs::exists(d / kept)) << kept;
}

TEST_F(AppTest, ReplacingLeavesARunningRowAloneAndRemovesAnIdleOne) {
  jvr_test::TempDir tmp;
  store::Loaded loaded;
  loaded.items = {row_of(1, tmp / "a.bin", model::Status::Downloading),
                  row_of(2, tmp / "b.bin", model::Status::Stopped)};
  // The live run marks row 1 as running. A remote job is enough for that, with no transfer behind
  // it.
  loaded.items[0].live = std::make_shared<model::Live>(model::Job(model::Job::Remote{}), 0);
  for (const char* name : {"a.bin.jvr.part", "b.bin", "b.bin.jvr.part", "b.bin.jvr.json"})
    jvr_test::write_file(tmp / name, "x");
  auto a = make(std::move(loaded));
  // The call must change nothing for a running row: neither the row nor the part file that its run
  // may be writing to goes away.
  a->replace(1, true);
  EXPECT_EQ(a->list.items.size(), 2u);
  EXPECT_TRUE(fs::exists(tmp / "a.bin.jvr.part"));

  // There is no wait before the checks: by the time replace returns, the side files must be gone.
  // The row is Stopped, so b.bin itself is kept, by the same rule as in the table for
  // replaced_files.
  a->replace(2, false);
  ASSERT_EQ(a->list.items.size(), 1u);
  EXPECT_TRUE(fs::exists(tmp / "b.bin"));  // an unfinished target is not the user's file
  EXPECT_FALSE(fs::exists(tmp / "b.bin.jvr.part"));
  EXPECT_FALSE(fs::exists(tmp / "b.bin.jvr.json"));
}

// A controller whose list holds one finished download of the address, its file f.bin in the
// folder, that overwrites a file when the address is added again.
class Overwrites : public AppTest {
 protected:
  std::unique_ptr<App> with_finished_file(const jvr_test::TempDir& tmp,
                                          const std::string& address) {
    store::Loaded loaded;
    model::Item old = item(1, address.c_str());
    old.dest = tmp / "f.bin";
    old.file_name = "f.bin";
    old.status = model::Status::Complete;
    jvr_test::write_file(old.dest, "old");
    loaded.items.push_back(std::move(old));
    // Id 1 is taken by the finished row, so the next download must get 2; the tests tell the old
    // and the new row apart by id.
    loaded.next_id = 2;
    // These tests download from a real server, so the controller needs a runtime with threads to
    // carry the transfers.
    auto a = make(std::move(loaded), std::make_shared<jvr_engine::rt::Runtime>(2));
    a->list.download_dir = DownloadDir{tmp.path(), true};
    // Here 2 is the choice that overwrites. With the start dialog off as well, adding the address
    // again starts the download without asking.
    a->list.settings.duplicate_action = 2;
    a->list.settings.show_start_dialog = false;
    return a;
  }
};

// Until the new run has ended, the old row and its file must be untouched; what happens next
// depends on how it ended. Success leaves one row, the new one, holding the old path. Failure
// leaves both rows and the old bytes.
TEST_F(Overwrites, AnOverwrittenFileIsReplacedOnlyWhenTheNewDownloadSucceeds) {
  jvr_test::HttpServer server;
  jvr_test::FileResource file;
  file.body = std::string("new bytes");
  server.on_file("/f.bin", file);
  struct Case {
    const char* path;
    bool succeeds;
  };
  // Both paths end in f.bin, so both new downloads aim at the existing file. The second is not
  // served, which makes its run fail.
  const Case cases[] = {{"/f.bin", true}, {"/missing/f.bin", false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    // Each case gets its own folder and controller, so the bytes written by the successful one
    // cannot reach the failing one.
    jvr_test::TempDir tmp;
    auto a = with_finished_file(tmp, server.url(c.path));

    Command again;
    again.url = server.url(c.path);
    a->handle_command(again);
    // The old row stays beside the new one until the new one has all of its bytes.
    ASSERT_EQ(a->list.items.size(), 2u);
    EXPECT_EQ(a->list.items[0].id, 1u);
    // The new row is appended behind the old one, and its id is kept because the index changes
    // once the old row is removed.
    const std::uint64_t id = a->list.items[1].id;
    EXPECT_EQ(jvr_test::read_file(tmp / "f.bin"), "old");

    ASSERT_TRUE(run_ends(*a, id));
    if (c.succeeds) {
      ASSERT_EQ(a->list.items.size(), 1u);
      const model::Item& row = a->list.items[0];
      EXPECT_EQ(row.id, id);
      EXPECT_EQ(row.status, model::Status::Complete) << row.error.value_or("");
      EXPECT_EQ(row.dest, tmp / "f.bin");
      EXPECT_EQ(jvr_test::read_file(tmp / "f.bin"), "new bytes");
      // While the old file is in place the run writes to a free name beside it. After success that
      // name must be gone, its bytes having moved to f.bin.
      EXPECT_FALSE(fs::exists(tmp / "f (1).bin"));
    } else {
      ASSERT_EQ(a->list.items.size(), 2u);
      EXPECT_EQ(a->list.items[0].id, 1u);
      EXPECT_EQ(a->list.items[0].status, model::Status::Complete);
      EXPECT_EQ(a->list.items[1].status, model::Status::Error);
      EXPECT_EQ(jvr_test::read_file(tmp / "f.bin"), "old");
    }
  }
}

// Whichever road made the new download take the old file's place, the row's history names the
// file as it is saved, never the free name the run wrote to meanwhile.
TEST_F(Overwrites, ADownloadThatTakesAFilesPlaceNamesTheFileItIsSavedAs) {
  jvr_test::HttpServer server;
  jvr_test::FileResource file;
  file.body = std::string("new bytes");
  server.on_file("/f.bin", file);
  for (const bool again : {true, false}) {
    SCOPED_TRACE(again ? "downloaded again" : "added again, overwriting");
    jvr_test::TempDir tmp;
    auto a = with_finished_file(tmp, server.url("/f.bin"));
    if (again) {
      a->redownload(1);
    } else {
      Command add;
      add.url = server.url("/f.bin");
      a->handle_command(add);
    }
    // The last row is the running one on both roads, so the rest of the loop need not know which
    // was taken.
    const std::uint64_t id = a->list.items.back().id;
    ASSERT_TRUE(run_ends(*a, id));
    ASSERT_EQ(a->list.items.size(), 1u);
    const model::Item& row = a->list.items[0];
    ASSERT_EQ(row.status, model::Status::Complete) << row.error.value_or("");
    EXPECT_EQ(row.dest, tmp / "f.bin");
    // The whole log is joined so that the free name is caught in whichever line it might appear,
    // and the text is shown if a check fails.
    std::string lines;
    for (const auto& line : row.log)
      lines += std::string(line.text) + "\n";
    EXPECT_EQ(lines.find("f (1).bin"), std::string::npos) << lines;
    EXPECT_NE(lines.find("Complete: " + (tmp / "f.bin").string()), std::string::npos) << lines;
  }
}

}  // namespace
}  // namespace skerrydownloadmanager::app

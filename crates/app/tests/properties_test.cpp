// The File Properties window's rules and what its done edits do to a download, on a controller
// of the test process; and the torrent details area's rules.
#include <gtest/gtest.h>

#include "app_fixture.hpp"
#include "jvr_engine/state/resume_state.hpp"
#include "jvr_test/temp_dir.hpp"
#include "skerrydownloadmanager/app/apply_progress.hpp"
#include "skerrydownloadmanager/dialogs/file_info.hpp"
#include "skerrydownloadmanager/i18n/i18n.hpp"
#include "skerrydownloadmanager/model/job.hpp"
#include "skerrydownloadmanager/progress/progress.hpp"
#include "skerrydownloadmanager/progress/torrent_page.hpp"
#include "skerrydownloadmanager/properties/properties.hpp"

namespace skerrydownloadmanager::app {
namespace {

using jvr_engine::state::ResumeState;
using jvr_engine::url::Url;
using properties::Properties;

// Tests the window's rules as plain functions on an item, then sends finished edits through a
// controller and reads back the row, its log and the resume file on disk. An edit goes from
// Properties::open through the window's fields to changes_of, which keeps only what may change,
// and then to apply_properties. The torrent tests go from details to table rows, and from a tick
// to a choice that apply_progress hands to the controller. Expected texts are English, so both
// fixtures set the language first. This helper dereferences the parsed address unchecked, so it
// takes only valid ones.
Url url(const char* text) {
  return *Url::parse(text);
}

// The texts depend on the language in force, so it is set before each test instead of relying on
// what an earlier one left.
class English : public ::testing::Test {
 protected:
  void SetUp() override { i18n::set_lang("en"); }
};

TEST_F(English, AddressRules) {
  struct Case {
    std::string_view address;
    bool editable, ok;
  } cases[] = {
      {"http://127.0.0.1:8080/y.bin", true, true},
      {"  https://example.com/a  ", true, true},
      {"ftp://example.com/a", true, true},
      {"ftps://example.com/a", true, true},
      {"file:///x", true, false},
      {"magnet:?xt=urn:btih:abc", true, false},
      {"", true, false},
      {"not an address", true, false},
      {"file:///x", false, true},  // what cannot be edited is never refused
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.address);
    EXPECT_EQ(properties::address_ok(c.address, c.editable), c.ok);
  }

  model::Item row = item(1, "http://example.com/a.bin");
  row.status = model::Status::Stopped;
  EXPECT_TRUE(properties::address_editable(row, false));
  EXPECT_FALSE(properties::address_editable(row, true));  // a video's stream is shown
  row.status = model::Status::Complete;
  EXPECT_FALSE(properties::address_editable(row, false));
  // The status moves off Complete so that it can't be the cause of the refusal below; the torrent
  // is.
  row.status = model::Status::Error;
  row.torrent.emplace();
  EXPECT_FALSE(properties::address_editable(row, false));
}

TEST_F(English, TypeSizeAndMoveTexts) {
  EXPECT_EQ(properties::file_type("x.pdf", "PDF document"), "PDF document");
  // Without a type text the last extension is used in capitals, so archive.Tar.gz gives GZ. A name
  // with no extension, or one ending in a dot, is just a File.
  EXPECT_EQ(properties::file_type("x.qqq", ""), "QQQ File");
  EXPECT_EQ(properties::file_type("archive.Tar.gz", ""), "GZ File");
  EXPECT_EQ(properties::file_type("notes", ""), "File");
  EXPECT_EQ(properties::file_type("notes.", ""), "File");

  // Only a plain space is doubled; a size written with a no-break space stays as it is.
  EXPECT_EQ(dialogs::dialog_size(std::string_view("12.3 MB")), "12.3  MB");
  EXPECT_EQ(dialogs::dialog_size(std::string_view("12,3\u00a0MB")), "12,3\u00a0MB");
  EXPECT_EQ(dialogs::dialog_size(std::uint64_t{2048}), "2.00  KB");

  model::Item row = item(1, "http://example.com/a.bin");
  row.status = model::Status::Stopped;
  EXPECT_EQ(properties::move_refusal(row), std::nullopt);  // not started yet
  // With 10 bytes in, a stopped download is neither finished nor unstarted, and that is the state
  // that can't be moved.
  row.downloaded = 10;
  EXPECT_EQ(properties::move_refusal(row),
            "Only a finished download, or one not started yet, can be moved");
  row.status = model::Status::Complete;
  EXPECT_EQ(properties::move_refusal(row), std::nullopt);
}

// A done window's edits: the address only where it may change, the rest always.
TEST_F(English, ChangesOfADoneWindow) {
  model::Item row = item(3, "http://old.example/f.bin");
  row.status = model::Status::Stopped;
  row.direct = false;
  Properties w = Properties::open(row, {});
  EXPECT_EQ(w.address, "http://old.example/f.bin");
  EXPECT_FALSE(w.other_address);
  w.address = " http://127.0.0.1:9/y.bin ";
  w.referer = "  https://ref.example/  ";
  w.login_user = "me";
  w.login_password = "pw";
  w.description = "notes";
  w.move_target = "/tmp/else";
  // The window is changed by this call: the folder to move to is taken out of it, so a second call
  // can't ask for the same move again.
  properties::Changes c = properties::changes_of(w, row);
  ASSERT_TRUE(c.address);
  EXPECT_EQ(c.address->str(), "http://127.0.0.1:9/y.bin");
  EXPECT_EQ(c.referer, "https://ref.example/");
  EXPECT_EQ(c.login, (model::Login{"me", "pw"}));
  EXPECT_EQ(c.description, "notes");
  EXPECT_EQ(c.folder, std::filesystem::path("/tmp/else"));
  EXPECT_FALSE(w.move_target);  // taken out
  // The window and the row agree on direct, and an empty value means leave it as it is.
  EXPECT_EQ(c.direct, std::nullopt);

  // A referer of spaces alone counts as none, and an empty user name drops the login even though
  // the password is still filled in.
  w.referer = "   ";
  w.login_user.clear();
  w.direct = true;
  w.address = "http://old.example/f.bin";  // unchanged
  c = properties::changes_of(w, row);
  EXPECT_FALSE(c.address);
  EXPECT_FALSE(c.referer);
  EXPECT_FALSE(c.login);
  EXPECT_EQ(c.direct, true);

  // A running download keeps its address; the other edits still count.
  struct Idle : model::Work {
    jvr_engine::download::Snapshot snapshot(const Url&) override { return {}; }
    void cancel() override {}
    void set_speed_limit(std::optional<std::uint64_t>) override {}
  };
  w.address = "http://new.example/f.bin";
  w.description = "running";
  // The live job alone makes the row count as running here, since its status is still Stopped.
  row.live = std::make_shared<model::Live>(
      model::Job::Video{url("http://old.example/f.bin"), std::make_shared<Idle>()}, 0);
  c = properties::changes_of(w, row);
  EXPECT_FALSE(c.address);
  EXPECT_EQ(c.description, "running");
  row.live.reset();
  // The same edit counts again once the job is gone, so the job was the cause of the refusal. A
  // torrent then blocks it for good reason of its own: its address is not editable.
  EXPECT_TRUE(properties::changes_of(w, row).address);
  row.torrent.emplace();
  EXPECT_FALSE(properties::changes_of(w, row).address);
}

class PropertiesApply : public AppTest {
 protected:
  void SetUp() override {
    AppTest::SetUp();
    i18n::set_lang("en");
    app = make();
  }
  // The reference points into the controller's own list, so a test that writes through it changes
  // the download the controller sees.
  model::Item& add(model::Item row) {
    app->list.items.push_back(std::move(row));
    return app->list.items.back();
  }
  // Counts log lines whose whole text matches. A count, unlike a search, also catches a note
  // written twice.
  std::size_t notes_with(const model::Item& row, std::string_view text) {
    return std::size_t(
        std::ranges::count_if(row.log, [&](const auto& l) { return l.text == text; }));
  }
  std::unique_ptr<App> app;
};

TEST_F(PropertiesApply, AddressAndDirectRewriteTheResumeState) {
  model::Item& row = add(item(4, "http://old.example/f.bin"));
  row.status = model::Status::Error;
  row.error = "Not found";
  row.dest = data_folder() / "f.bin";
  // The two addresses differ on purpose: the download started at one and was led to the other, and
  // the edits below must replace the second.
  ResumeState state;
  state.url = url("http://old.example/f.bin");
  state.final_url = url("http://mirror.example/f.bin");
  // The file must be on disk before the edits are applied, because they are checked by loading it
  // again.
  ASSERT_TRUE(state.write(jvr_engine::state::state_path(row.dest)));

  properties::Changes c{.id = 4, .description = "d"};
  c.direct = true;
  app->apply_properties(c);
  auto loaded = ResumeState::load(jvr_engine::state::state_path(row.dest));
  ASSERT_TRUE(loaded);
  EXPECT_EQ(loaded->final_url.str(), "http://old.example/f.bin");  // back to the started one
  EXPECT_EQ(notes_with(*app->item(4), "Set to download directly, not through the debrid account"),
            1u);

  c.direct.reset();  // left as it was
  c.address = url("http://127.0.0.1:8080/y.bin");
  app->apply_properties(c);
  const model::Item& after = *app->item(4);
  loaded = ResumeState::load(jvr_engine::state::state_path(row.dest));
  ASSERT_TRUE(loaded);
  // A new address replaces both the started and the final one; a final address left behind would
  // still point at the old server.
  EXPECT_EQ(loaded->url.str(), "http://127.0.0.1:8080/y.bin");
  EXPECT_EQ(loaded->final_url.str(), "http://127.0.0.1:8080/y.bin");
  // Still one: an edit that leaves direct empty must not write the note again.
  EXPECT_EQ(notes_with(after, "Set to download directly, not through the debrid account"), 1u);
  // The note names the host alone, without the port or the path.
  EXPECT_EQ(notes_with(after, "Address changed to 127.0.0.1"), 1u);
  EXPECT_EQ(after.url.str(), "http://127.0.0.1:8080/y.bin");
  // The old error belonged to the old address, so the download goes from Error to Stopped and its
  // message is cleared.
  EXPECT_EQ(after.status, model::Status::Stopped);
  EXPECT_FALSE(after.error);
  EXPECT_EQ(after.description, "d");
  EXPECT_TRUE(app->links.list_dirty);
}

TEST_F(PropertiesApply, OpeningTwiceRaisesAndARemovedDownloadDropsItsEdits) {
  add(item(5, "http://example.com/a.bin"));
  // Refresh download address opens the download's window: the address is corrected there.
  app->run(Cmd(Cmd::Kind::RefreshAddress), 5, *context_);
  ASSERT_EQ(app->windows.properties_windows.size(), 1u);
  EXPECT_FALSE(app->windows.properties_windows[0].raise);
  app->run(Cmd(Cmd::Kind::Properties), 5, *context_);
  // This is the third request for the same download, and there is still one window; asking again
  // only marks it to be raised.
  app->properties(5);
  ASSERT_EQ(app->windows.properties_windows.size(), 1u);
  EXPECT_TRUE(app->windows.properties_windows[0].raise);
  // No download has this number, so no window opens.
  app->properties(404);
  EXPECT_EQ(app->windows.properties_windows.size(), 1u);

  app->list.items.clear();
  // The flag is cleared first, so that finding it set afterwards could only come from the dropped
  // edit.
  app->links.list_dirty = false;
  app->apply_properties({.id = 5, .description = "gone"});
  EXPECT_FALSE(app->links.list_dirty);
}

// The torrent pages over fake details: the tick boxes, the choice they make and its note.
TEST_F(PropertiesApply, TorrentFilesChoiceReachesTheDownload) {
  model::Item& row = add(item(6, "magnet:?xt=urn:btih:0123456789abcdef0123456789abcdef01234567"));
  row.torrent.emplace();
  row.torrent->hash = "0123456789abcdef0123456789abcdef01234567";
  torrents::Details d;
  // The file numbers are 0 and 2, with a gap, so a mix-up between a file's number and its row
  // shows: row 1 is file 2.
  d.files = {{0, {"a.bin", 100}, true, 50}, {2, {"b.bin", 0}, true, 0}};
  const auto rows = progress::file_rows(d.files);
  ASSERT_EQ(rows.size(), 2u);
  EXPECT_EQ(rows[0][2], "50.0%");
  EXPECT_EQ(rows[1][2], "100%");  // an empty file is done
  // Unticking row 0 leaves only file 2, which is empty, so the choice has one file and 0 bytes.
  const auto choice = progress::choice_after(d.files, 0);
  ASSERT_TRUE(choice);
  EXPECT_EQ(choice->files, (std::vector<std::uint64_t>{2}));
  EXPECT_EQ(choice->bytes, 0u);
  EXPECT_FALSE(choice->all);
  apply_progress(*app, 6, *choice);
  EXPECT_EQ(notes_with(*app->item(6), "1 file chosen to download"), 1u);

  d.files[0].chosen = false;
  EXPECT_EQ(progress::file_rows(d.files)[0][2], "Skipped");
  EXPECT_FALSE(progress::choice_after(d.files, 1));  // the last wanted one stays
  // Ticking the skipped row brings file 0 back, which makes the choice complete again.
  const auto again = progress::choice_after(d.files, 0);
  ASSERT_TRUE(again);
  EXPECT_TRUE(again->all);
  EXPECT_EQ(again->files, (std::vector<std::uint64_t>{0, 2}));
}

TEST_F(English, TorrentPagesRows) {
  EXPECT_EQ(
      progress::tracker_rows({}),
      (std::vector<std::vector<std::string>>{{"None: peers come from the DHT and other peers"}}));
  EXPECT_EQ(progress::tab_index(3), 3u);
  EXPECT_EQ(progress::tab_index(9), 0u);  // a tab that no longer exists shows Files

  model::Item row = item(7, "magnet:?xt=urn:btih:0123456789abcdef0123456789abcdef01234567");
  row.torrent.emplace();
  row.torrent->hash = "0123456789abcdef0123456789abcdef01234567";
  row.torrent->uploaded = 500;
  progress::TorrentView view;
  view.details.pieces = {1, 0, 1};
  view.details.piece_length = 16384;
  const auto general = progress::general_rows(row, view, true);
  ASSERT_EQ(general.size(), 8u);
  EXPECT_EQ(general[0][1], row.torrent->hash);
  // Two of the three piece flags are set, and 16384 bytes are 16.00 KB.
  EXPECT_EQ(general[1][1], "2 of 3 (16.00 KB each)");
  EXPECT_EQ(general[2][1], "");  // no numbers
  // Nothing is downloaded yet, so the ratio must show 0.00 without dividing by zero. With 1000
  // bytes in, 500 / 1000 gives the 0.50 below.
  EXPECT_EQ(general[4], (std::vector<std::string>{"Share ratio", "0.00"}));
  EXPECT_EQ(general[7][1], "Goes on after the download finishes");
  row.downloaded = 1000;
  EXPECT_EQ(progress::general_rows(row, view, false)[4][1], "0.50");
}

TEST(TorrentPieces, BarColumnsAndGridCells) {
  // 10 pieces: each spans about 51 columns, and the grid has one cell each.
  std::vector<std::uint8_t> ten(10, 0);
  ten[0] = 1;
  auto runs = progress::bar_runs(ten);
  ASSERT_EQ(runs.size(), 2u);
  // The bar has 511 columns, 0 to 510. Column 51 starts at 51 * 10 / 511 = 0.998, still in piece
  // 0, while column 52 starts at 1.018, in piece 1.
  EXPECT_EQ(runs[0], (progress::BarRun{0, 51, true}));
  EXPECT_EQ(runs[1], (progress::BarRun{52, 510, false}));
  EXPECT_EQ(progress::grid_cells(ten).size(), 10u);

  // 100,000 pieces: 923 cells of about 108 each, partial as soon as one piece is in.
  std::vector<std::uint8_t> many(100000, 0);
  many[5] = 1;
  const auto cells = progress::grid_cells(many);
  ASSERT_EQ(cells.size(), 923u);
  EXPECT_EQ(cells[0], progress::Cell::partial);
  EXPECT_EQ(cells[1], progress::Cell::missing);
  // 100000 / 923 is 108.3, rounded down, and the end is not part of the range, so cell 0 covers
  // pieces 0 to 107.
  EXPECT_EQ(progress::covered(0, 923, 100000), (progress::Covered{0, 108}));
  // The last cell must end exactly at the piece count, or rounding would leave the last pieces out
  // of the grid.
  EXPECT_EQ(progress::covered(922, 923, 100000).end, 100000u);
  std::fill(many.begin(), many.begin() + 108, 1);
  EXPECT_EQ(progress::grid_cells(many)[0], progress::Cell::have);
  // A column of about 196 pieces is in only once all of them are.
  EXPECT_FALSE(progress::bar_runs(many)[0].in);
  std::fill(many.begin(), many.begin() + 196, 1);
  runs = progress::bar_runs(many);
  // Column 0 covers pieces 0 to 194, as 100000 / 511 is 195.7. Column 1 goes on to 390 and is not
  // complete, so the run ends after one column.
  EXPECT_EQ(runs[0], (progress::BarRun{0, 0, true}));
  EXPECT_EQ(runs.back().last, 510u);

  // Nothing known: one run of missing columns.
  EXPECT_EQ(progress::bar_runs({}), (std::vector<progress::BarRun>{{0, 510, false}}));
  // The bar keeps its full width without pieces, but the grid has no cells to draw.
  EXPECT_TRUE(progress::grid_cells({}).empty());
}

}  // namespace
}  // namespace skerrydownloadmanager::app

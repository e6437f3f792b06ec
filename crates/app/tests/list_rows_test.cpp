// The rows the download list draws and the column filters over them.
#include <functional>
#include <string>
#include <vector>

#include "skerrydownloadmanager/list/filter.hpp"
#include "view_fixture.hpp"

namespace skerrydownloadmanager::app {
namespace {

using Ids = std::vector<std::uint64_t>;
using list::Filter;

// What one row must look like. A cell's index is its column number, the same number that sorts and
// filters use, wherever the column stands on screen. The tests use 0 for the name, 1 for the
// queue, 2 for the size, 3 for the status, 5 for the rate, 7 for the description or address and 9
// for the kind of download. The queue cell has no text; the queued flag stands for it.
struct Golden {
  std::uint64_t id;
  const char* icon;
  const char* kind;
  bool queued;
  std::array<const char*, list::kColumns> cells;
};

// clang-format off
const Golden kRows[] = {
    {1, "pdf", "Complete", false, {"Report.pdf", "", "2.00  KB", "Complete", "", "", "Dec 10 08:05:00 2026", "quarterly report", "Dec 10 08:00:00 2026", "Web", "", "", ""}},
    {2, "gz", "Stopped", true, {"archive.tar.GZ", "", "10.00  MB", "50.00%", "", "", "Dec 12 09:00:00 2026", "https://mirror.example.org/pub/archive.tar.GZ", "Dec 12 08:00:00 2026", "Web", "", "", ""}},
    {3, "", "Waiting", false, {"README", "", "", "Waiting", "", "", "", "https://example.com/README", "Dec 12 08:30:00 2026", "Web", "", "", ""}},
    {4, "mp3", "Complete", false, {"song.mp3", "", "2.86  MB", "Complete", "", "", "Dec 13 07:00:00 2026", "Episode 12", "Dec 13 06:00:00 2026", "Web", "", "", ""}},
    {5, "mkv", "Error", true, {"movie.mkv", "", "667.57  MB", "Error", "", "", "Dec 14 22:00:00 2026", "https://video.example.com/movie.mkv", "Dec 14 21:00:00 2026", "Web", "", "", ""}},
    {6, "iso", "Stopped", false, {"ubuntu.iso", "", "3.73  GB", "50.00%", "", "", "", "magnet:?xt=urn:btih:0123456789abcdef0123456789abcdef01234567", "Dec 15 08:00:00 2026", "Torrent", "0", "0.50", "0.000 KB/sec"}},
    {7, "", "Waiting", false, {"seed", "", "0  Bytes", "Waiting", "", "", "", "magnet:?xt=urn:btih:89abcdef0123456789abcdef0123456789abcdef", "Dec 15 09:00:00 2026", "Torrent", "0", "0.00", "0.000 KB/sec"}},
    {8, "", "Complete", false, {"photos", "", "", "Complete", "", "", "Dec 15 11:00:00 2026", "holiday album ÅLAND", "Dec 15 10:00:00 2026", "Web", "", "", ""}},
    {9, "pdf", "Waiting", true, {"report.pdf", "", "4.00  KB", "Waiting", "", "", "", "Quarterly Report", "Dec 15 12:00:00 2026", "Web", "", "", ""}},
    {10, "pdf", "Error", false, {"Report.pdf", "", "", "Error", "", "", "Dec 16 01:00:00 2026", "ABC", "Dec 16 00:30:00 2026", "Web", "", "", ""}},
    {11, "", "Stopped", true, {"notes.txt.", "", "100  Bytes", "25.00%", "", "", "Dec 16 02:00:00 2026", "https://work.example.org/notes.txt.", "Dec 16 01:30:00 2026", "Web", "", "", ""}},
    {12, "", "Waiting", false, {"ABC", "", "512  Bytes", "25.00%", "", "", "", "https://abc.example.com/x", "Dec 16 03:00:00 2026", "Web", "", "", ""}},
};
// clang-format on

TEST_F(ViewFixture, RowsHoldTheCellsOfEveryColumn) {
  // The two lists run side by side: rows[i] belongs to ids[i]. Both sizes are checked fatally,
  // because the loop indexes all three tables with the same i.
  const auto [ids, rows] = app->list_rows();
  ASSERT_EQ(ids.size(), std::size(kRows));
  ASSERT_EQ(rows.size(), ids.size());
  for (std::size_t i = 0; i < ids.size(); ++i) {
    const auto& want = kRows[i];
    SCOPED_TRACE(want.id);
    EXPECT_EQ(ids[i], want.id);
    EXPECT_EQ(rows[i]->icon_key, want.icon);
    EXPECT_EQ(rows[i]->status_kind, want.kind);
    EXPECT_EQ(rows[i]->queued, want.queued);
    // None of these downloads has a detail to add to its status.
    EXPECT_EQ(rows[i]->status_detail, std::nullopt);
    for (std::size_t c = 0; c < list::kColumns; ++c) {
      SCOPED_TRACE(c);
      EXPECT_EQ(rows[i]->cells[c], want.cells[c]);
    }
  }
}

TEST_F(ViewFixture, RowsFollowTheViewAndItsOrder) {
  app->list.view = View{View::Cat{model::Category::Tag::Documents}};
  // The three names differ only in case and come out in list order. A comparison that minded case
  // would move 9 to one end.
  app->list.list_state.sort = {0, false};
  EXPECT_EQ(app->list_rows().first, (Ids{1, 9, 10}));
  EXPECT_EQ(app->list_rows().second[0]->cells[0], "Report.pdf");
}

// The texts are kept from frame to frame: every road by which a row changes makes its texts
// again, and no other row's.
TEST_F(ViewFixture, KeptTextsFollowEveryRoadThatChangesARow) {
  // Reaches a row without the writable look-up app->item(), so nothing is noted as changed by
  // using it. The id must exist, as the result is dereferenced unchecked.
  const auto raw = [&](std::uint64_t id) -> model::Item& {
    return *std::ranges::find(app->list.items, id, &model::Item::id);
  };
  // Each case changes one row in its own way and says how the change must show. The cases share
  // one app, so earlier changes stay in place for later ones; row 3 is renamed first and joins a
  // queue last.
  struct Case {
    const char* road;
    std::uint64_t id;
    std::function<void()> change;
    std::function<bool(const list::Row&)> shows;
  };
  const Case cases[] = {
      {"the writable look-up", 3, [&] { app->item(3)->file_name = "renamed.txt"; },
       [](const list::Row& r) { return r.cells[0] == "renamed.txt"; }},
      {"a status set", 4, [&] { app->set_status(raw(4), model::Status::Stopped); },
       [](const list::Row& r) { return r.status_kind == "Stopped"; }},
      {"a pass over the list", 8,
       [&] {
         raw(8).description = "marked";
         // After a direct write the row has to be marked, or its kept texts could stay as they
         // were.
         app->mark_changed(raw(8));
       },
       [](const list::Row& r) { return r.cells[7] == "marked"; }},
      {"a job that runs", 11,
       [&] {
         // Nothing is marked here: a row with a live job must follow its speed by itself. 2048
         // bytes a second read as 2.000 KB/sec.
         raw(11).live = std::make_shared<model::Live>(model::Job(model::Job::Remote{}), 0);
         raw(11).live->speed = 2048;
       },
       [](const list::Row& r) { return r.cells[5] == "2.000 KB/sec"; }},
      {"a queue joined", 3, [&] { app->list.queues.front().items.push_back(3); },
       [](const list::Row& r) { return r.queued; }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.road);
    // Returns a copy, so that a row taken before the change keeps its old texts for the
    // comparison.
    const auto row_of = [&](std::uint64_t id) {
      const auto [ids, rows] = app->list_rows();
      return *rows[static_cast<std::size_t>(std::ranges::find(ids, id) - ids.begin())];
    };
    // Drawing once before the change matters: it makes the texts that could then go stale.
    const list::Row before = row_of(c.id);
    const list::Row other = row_of(1);
    c.change();
    EXPECT_FALSE(c.shows(before));
    EXPECT_TRUE(c.shows(row_of(c.id)));
    // Row 1 is compared whole and is not touched by any of the cases.
    EXPECT_EQ(row_of(1), other);
  }
}

TEST_F(ViewFixture, OnlyARunningUnfinishedDownloadShowsARate) {
  // Speeds are in bytes a second and shown in units of 1024, so 102400 reads as 100.000.
  run(2, 102400);
  run(4, 204800);  // complete and still held by a job: its rate shows until the job ends
  const auto rows = app->list_rows().second;
  // With no filter set the rows come in id order, and row 2 is at index 1.
  EXPECT_EQ(rows[1]->cells[5], "100.000 KB/sec");
  EXPECT_EQ(rows[3]->cells[5], "200.000 KB/sec");
  EXPECT_EQ(rows[0]->cells[5], "");

  // Verifying: every byte of a web download is in, so there is no rate to show; a torrent
  // keeps showing its rate.
  auto verifying = std::make_shared<jvr_engine::download::Snapshot>();
  verifying->state = jvr_engine::download::RunState::Verifying;
  // Row 2 still has its live job and its speed, so it is the verifying state that empties the
  // cell.
  item(2).last_snapshot = verifying;
  run(6, 1024);
  item(6).last_snapshot = verifying;
  const auto later = app->list_rows().second;
  EXPECT_EQ(later[1]->cells[5], "");
  EXPECT_EQ(later[5]->cells[5], "1.000 KB/sec");
}

// A Values filter keeps the rows whose word is in its list, so naming all five states keeps
// everything and an empty list keeps nothing. A Contains filter looks in the text of the cell and
// ignores case, beyond ASCII too: "kb" finds "2.00  KB", and "åland" finds "ÅLAND".
TEST_F(ViewFixture, FiltersOfVisibleColumnsDropRows) {
  struct Case {
    const char* name;
    std::size_t column;
    Filter filter;
    Ids ids;
  };
  const Case cases[] = {
      {"only errors", 3, Filter{Filter::Values{{"Error"}}}, {5, 10}},
      {"every status",
       3,
       Filter{Filter::Values{{"Downloading", "Stopped", "Waiting", "Complete", "Error"}}},
       {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12}},
      {"no queue word", 1, Filter{Filter::Values{}}, {}},
      // 5 is in two queues and still counts once.
      {"in a queue", 1, Filter{Filter::Values{{"In a queue"}}}, {2, 5, 9, 11}},
      {"not in a queue", 1, Filter{Filter::Values{{"Not in a queue"}}}, {1, 3, 4, 6, 7, 8, 10, 12}},
      {"torrents", 9, Filter{Filter::Values{{"Torrent"}}}, {6, 7}},
      {"name in any case", 0, Filter{Filter::Contains{"ABC"}}, {12}},
      // The magnet addresses of 6 and 7 hold "abc" too.
      {"description or address", 7, Filter{Filter::Contains{"ABC"}}, {6, 7, 10, 12}},
      {"full lower-casing", 7, Filter{Filter::Contains{"åland"}}, {8}},
      {"size text", 2, Filter{Filter::Contains{"kb"}}, {1, 9}},
      {"nothing contains it", 0, Filter{Filter::Contains{"zzz"}}, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Clears the filter of the case before, as filters on different columns add up.
    app->list.list_state.filters = {};
    app->list.list_state.filters[c.column] = c.filter;
    EXPECT_EQ(app->list_rows().first, c.ids);
    // The ids shown must agree with the rows drawn, or actions on shown rows would miss the
    // picture.
    EXPECT_EQ(app->shown_ids(), c.ids);
    EXPECT_EQ(app->list.view_ids().size(), 12u);  // the view itself is unfiltered
  }
}

// A row has to pass each applied filter. Error or Waiting gives 3, 5, 7, 9, 10 and 12, "report" in
// the name gives 1, 9 and 10, and both together leave 9 and 10.
TEST_F(ViewFixture, FiltersCombineAndHiddenColumnsKeepThemUnapplied) {
  app->list.list_state.filters[3] = Filter{Filter::Values{{"Error", "Waiting"}}};
  app->list.list_state.filters[0] = Filter{Filter::Contains{"report"}};
  EXPECT_EQ(app->shown_ids(), (Ids{9, 10}));

  // Hiding a column suspends its filter without erasing it, so the status filter now works alone.
  app->list.list_state.visible[0] = false;
  EXPECT_EQ(app->shown_ids(), (Ids{3, 5, 7, 9, 10, 12}));
  app->list.list_state.visible[3] = false;
  EXPECT_EQ(app->shown_ids().size(), 12u);
  // The name filter is back without being set again, while the status column is still hidden.
  app->list.list_state.visible[0] = true;
  EXPECT_EQ(app->shown_ids(), (Ids{1, 9, 10}));
}

// The key is what follows the last dot, and a leading dot counts while a trailing one gives
// nothing. Only ASCII letters are lowered: "ÄB" becomes "Äb", unlike the column filters, which
// lower "Å" as well.
TEST(ListHelpers, IconKeyIsTheLowerCaseExtension) {
  struct Case {
    const char* name;
    const char* key;
  };
  const Case cases[] = {{"archive.tar.GZ", "gz"}, {"README", ""},   {"ends.with.", ""},
                        {".hidden", "hidden"},    {"Ünï.ÄB", "Äb"}, {"", ""}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(list::icon_key(c.name), c.key);
  }
}

TEST(ListHelpers, OnlyValueColumnsHaveValueWords) {
  EXPECT_EQ(list::filter_values(1).size(), 2u);
  EXPECT_EQ(list::filter_values(3).size(), 5u);
  EXPECT_EQ(list::filter_values(9).front(), "Web");
  EXPECT_TRUE(list::filter_values(0).empty());
  // 13 is one past the last column, and the answer is an empty list, not a read out of range.
  EXPECT_TRUE(list::filter_values(13).empty());
}

}  // namespace
}  // namespace skerrydownloadmanager::app

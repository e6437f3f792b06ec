// Which downloads a view holds and the order the list shows them in.
#include <limits>
#include <vector>

#include "view_fixture.hpp"

namespace skerrydownloadmanager::app {
namespace {

using Ids = std::vector<std::uint64_t>;
using model::Category;

TEST_F(ViewFixture, EachViewHoldsItsDownloads) {
  struct Case {
    const char* name;
    View view;
    Ids ids;
  };
  // Views may overlap: 5 is in the main queue and in queue 2. Finished and unfinished split the
  // twelve ids between them. A category or queue that does not exist holds nothing and is no
  // error.
  const Case cases[] = {
      {"all", View{View::All{}}, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12}},
      {"documents", View{View::Cat{Category::Tag::Documents}}, {1, 9, 10}},
      {"general", View{View::Cat{Category::Tag::General}}, {3, 8, 12}},
      {"torrents", View{View::Cat{Category::Tag::Torrents}}, {6, 7}},
      {"custom 1", View{View::Cat{Category::custom(1)}}, {4}},
      {"custom 2", View{View::Cat{Category::custom(2)}}, {11}},
      {"unknown custom", View{View::Cat{Category::custom(9)}}, {}},
      {"unfinished", View{View::Unfinished{}}, {2, 3, 5, 6, 7, 9, 10, 11, 12}},
      {"unfinished documents", View{View::Unfinished{Category::Tag::Documents}}, {9, 10}},
      {"unfinished custom 1", View{View::Unfinished{Category::custom(1)}}, {}},
      {"finished", View{View::Finished{}}, {1, 4, 8}},
      {"finished general", View{View::Finished{Category::Tag::General}}, {8}},
      {"finished custom 1", View{View::Finished{Category::custom(1)}}, {4}},
      {"main queue", View{View::Queue{0}}, {2, 5, 9}},
      {"empty queue", View{View::Queue{1}}, {}},
      {"own queue", View{View::Queue{2}}, {5, 11}},
      {"queue past the end", View{View::Queue{3}}, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Ids held;
    // The same ids must come out three ways: by asking in_view for each item, from view_ids, and
    // from shown_ids. The last two read the view stored in the list, so it is set before them.
    for (const auto& i : app->list.items) {
      if (app->list.in_view(c.view, i)) held.push_back(i.id);
    }
    EXPECT_EQ(held, c.ids);
    app->list.view = c.view;
    EXPECT_EQ(app->list.view_ids(), c.ids);
    EXPECT_EQ(app->shown_ids(), c.ids);
  }
}

// Descending is not ascending read backwards, because equal rows keep their list order both ways.
// In column 1 the rows 2, 5, 9, 11 tie: they end the ascending order and begin the descending one,
// in the same sequence.
TEST_F(ViewFixture, EveryColumnSortsBothWaysWithTiesInListOrder) {
  struct Case {
    std::size_t column;
    Ids ascending;
    Ids descending;
  };
  const Ids list_order = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12};
  // Columns 5, 10 and 12 give list order both ways, since all rows tie there while nothing runs.
  // Column 8 reverses fully, so no two of its rows tie.
  const Case cases[] = {
      {0, {12, 2, 5, 11, 8, 3, 1, 9, 10, 7, 4, 6}, {6, 4, 7, 1, 9, 10, 3, 8, 11, 5, 2, 12}},
      {1, {1, 3, 4, 6, 7, 8, 10, 12, 2, 5, 9, 11}, {2, 5, 9, 11, 1, 3, 4, 6, 7, 8, 10, 12}},
      {2, {3, 7, 8, 10, 11, 12, 1, 9, 4, 2, 5, 6}, {6, 5, 2, 4, 9, 1, 12, 11, 3, 7, 8, 10}},
      {3, {3, 7, 9, 10, 5, 11, 12, 2, 6, 1, 4, 8}, {1, 4, 8, 2, 6, 11, 12, 5, 3, 7, 9, 10}},
      // Nothing runs: remaining bytes, unknown sizes last.
      {4, {1, 4, 7, 11, 12, 9, 2, 5, 6, 3, 8, 10}, {3, 8, 10, 6, 5, 2, 9, 12, 11, 1, 4, 7}},
      {5, list_order, list_order},
      {6, {3, 6, 7, 9, 12, 1, 2, 4, 5, 8, 10, 11}, {11, 10, 8, 5, 4, 2, 1, 3, 6, 7, 9, 12}},
      {7, {2, 3, 5, 6, 7, 11, 12, 10, 4, 8, 1, 9}, {1, 9, 8, 4, 10, 2, 3, 5, 6, 7, 11, 12}},
      {8, list_order, {12, 11, 10, 9, 8, 7, 6, 5, 4, 3, 2, 1}},
      {9, {1, 2, 3, 4, 5, 8, 9, 10, 11, 12, 6, 7}, {6, 7, 1, 2, 3, 4, 5, 8, 9, 10, 11, 12}},
      {10, list_order, list_order},
      {11, {1, 2, 3, 4, 5, 7, 8, 9, 10, 11, 12, 6}, {6, 1, 2, 3, 4, 5, 7, 8, 9, 10, 11, 12}},
      {12, list_order, list_order},
      {13, {2, 3, 5, 6, 7, 11, 12, 10, 4, 8, 1, 9}, {1, 9, 8, 4, 10, 2, 3, 5, 6, 7, 11, 12}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.column);
    app->list.list_state.sort = {c.column, true};
    EXPECT_EQ(app->list.view_ids(), c.ascending);
    app->list.list_state.sort = {c.column, false};
    EXPECT_EQ(app->list.view_ids(), c.descending);
  }
  // Without a sort the rows return to list order, so sorting never rearranged the items
  // themselves.
  app->list.list_state.sort.reset();
  EXPECT_EQ(app->list.view_ids(), list_order);
}

TEST_F(ViewFixture, SortingKeepsToTheView) {
  app->list.view = View{View::Queue{0}};
  app->list.list_state.sort = {0, true};
  // Over all rows this sort begins 12, 2, 5, 11, 8, 3, 1, 9; taking out what is not in the main
  // queue leaves 2, 5, 9.
  EXPECT_EQ(app->list.view_ids(), (Ids{2, 5, 9}));
}

TEST_F(ViewFixture, TimeLeftPutsRunningDownloadsFirstBySeconds) {
  run(2, 1000);  // 5242.88 s left
  run(6, 1e6);   // 2000 s left, though far more bytes than the rest
  run(5, 0.1);   // a stalled job counts as one byte per second
  app->list.list_state.sort = {4, true};
  // Running rows come first by seconds left, then the idle ones by bytes left, with unknown sizes
  // last. So 5 stands before the idle rows in spite of its huge time.
  EXPECT_EQ(app->list.view_ids(), (Ids{6, 2, 5, 1, 4, 7, 11, 12, 9, 3, 8, 10}));
  app->list.list_state.sort = {4, false};
  // Descending moves the running rows to the end, slowest first, and the ties 3, 8, 10 and 1, 4, 7
  // still keep list order.
  EXPECT_EQ(app->list.view_ids(), (Ids{3, 8, 10, 9, 12, 11, 1, 4, 7, 5, 2, 6}));

  const std::set<std::uint64_t> none;
  // Row 5 has 600,000,000 bytes left. Dividing by its real speed of 0.1 would give 6e9, while the
  // floor of one byte per second gives 6e8.
  EXPECT_EQ(sort_key(item(5), 4, none).number, 6e8);
  // An unknown size takes the largest double, which puts it behind every known one.
  EXPECT_EQ(sort_key(item(3), 4, none).number, std::numeric_limits<double>::max());
}

TEST_F(ViewFixture, ShareRatioIsUploadedOverDownloaded) {
  const std::set<std::uint64_t> none;
  EXPECT_EQ(sort_key(item(6), 11, none).number, 0.5);
  // Nothing downloaded gives a ratio of 0 and no division by zero.
  EXPECT_EQ(sort_key(item(7), 11, none).number, 0);  // nothing downloaded yet
  EXPECT_EQ(sort_key(item(1), 11, none).number, 0);  // a web download
  const auto rows = app->list_rows().second;
  // The list is unsorted and shows all items, so the row index is the id less one: rows[5] is item
  // 6.
  EXPECT_EQ(rows[5]->cells[11], "0.50");
  EXPECT_EQ(rows[6]->cells[11], "0.00");
}

TEST_F(ViewFixture, GroupTakesTheFirstIdAndSkipsMissingOnes) {
  const std::uint64_t one[] = {3};
  // A single id makes no group, so the item stays as it was and the list is not marked as changed.
  app->group(one);
  EXPECT_FALSE(app->links.list_dirty);
  EXPECT_EQ(item(3).group, std::nullopt);

  // No item has id 99, yet as the first id it still becomes the group number of the items that do
  // exist.
  const std::uint64_t ids[] = {99, 4, 2};
  app->group(ids);
  EXPECT_TRUE(app->links.list_dirty);
  EXPECT_EQ(item(4).group, 99u);
  EXPECT_EQ(item(2).group, 99u);
  EXPECT_EQ(item(3).group, std::nullopt);
}

TEST_F(ViewFixture, ToggleFlipsOneBranch) {
  const auto before = app->main_window.branches;
  // Branches are numbered from one, so 3 flips index 2. Numbers outside the range, 0 and 5 here,
  // change nothing.
  app->main_window.toggle(0);
  EXPECT_EQ(app->main_window.branches, before);
  app->main_window.toggle(3);
  auto flipped = before;
  flipped[2] = !flipped[2];
  EXPECT_EQ(app->main_window.branches, flipped);
  app->main_window.toggle(5);
  EXPECT_EQ(app->main_window.branches, flipped);
}

}  // namespace
}  // namespace skerrydownloadmanager::app

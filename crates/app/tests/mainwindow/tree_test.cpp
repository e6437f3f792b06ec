// The category pane's rows and counts, its keys' row steps and its expander pictures.
#include "mainwindow/tree.hpp"

#include <gtest/gtest.h>

#include "../view_fixture.hpp"

namespace skerrydownloadmanager::mainwindow {
namespace {

using app::View;

// Checks the pane's rows as tree_rows builds them from the fixture's app. A test sets the open
// branches, and the current view where it matters, then builds the rows and looks them up by label
// or by view. The rows are a snapshot that also carries the selection, so a change to the app
// shows only in rows built after it. The expander tests need no app and read single pixels of the
// two pictures.
class TreeRows : public app::ViewFixture {};

// Gives the first match, or null. The pointer leads into rows, so the vector must outlive it. A
// category can have a row under more than one branch, which is why category rows are searched for
// by view instead.
const TreeRow* labelled(const std::vector<TreeRow>& rows, std::string_view label) {
  for (const TreeRow& row : rows)
    if (row.label == label) return &row;
  return nullptr;
}

TEST_F(TreeRows, BranchesCountTheirDownloadsAndOnlyOpenBranchesListChildren) {
  // The flags go in the order All Downloads, Unfinished, Finished, Queues; here only Unfinished is
  // closed.
  app->main_window.branches = {true, false, true, true};
  const auto rows = tree_rows(*app);
  const TreeRow* all = labelled(rows, "All Downloads");
  ASSERT_TRUE(all);
  // The 9 unfinished and 3 finished downloads checked below add up to this 12.
  EXPECT_EQ(all->count, 12u);
  EXPECT_EQ(all->expander, Expander::Expanded);
  EXPECT_TRUE(all->selected);
  EXPECT_EQ(labelled(rows, "Unfinished")->count, 9u);
  EXPECT_EQ(labelled(rows, "Unfinished")->expander, Expander::Collapsed);
  EXPECT_EQ(labelled(rows, "Finished")->count, 3u);
  EXPECT_EQ(labelled(rows, "Finished")->badge, "tick");
  const TreeRow* queues = labelled(rows, "Queues");
  ASSERT_TRUE(queues);
  EXPECT_FALSE(queues->view);
  EXPECT_FALSE(queues->count);

  // Children follow their branch at depth 1: categories under the two open branches, then the
  // three queues, the synchronized one with its tick and none with a count.
  std::size_t depth1 = 0;
  for (const TreeRow& row : rows)
    depth1 += row.depth == 1 ? 1 : 0;
  // Both All Downloads and Finished list every category, and the queues add three: seven
  // categories would give 7 + 7 + 3 = 17.
  EXPECT_EQ(depth1, 2 * model::Category::all().size() + 3);
  const TreeRow* night = labelled(rows, "Night");
  ASSERT_TRUE(night);
  EXPECT_EQ(night->view, View{View::Queue{2}});
  EXPECT_FALSE(night->count);
  EXPECT_EQ(labelled(rows, "Synchronization queue")->badge, "tick");
  EXPECT_EQ(night->badge, "");
  EXPECT_EQ(night->icon, "page_white_stack");

  // A category child counts its own downloads; an empty one shows none.
  const auto finished_docs = std::ranges::find_if(rows, [](const TreeRow& r) {
    return r.view == View{View::Finished{model::Category::Tag::Documents}};
  });
  ASSERT_NE(finished_docs, rows.end());
  EXPECT_EQ(finished_docs->count, 1u);
  const auto finished_music = std::ranges::find_if(rows, [](const TreeRow& r) {
    return r.view == View{View::Finished{model::Category::Tag::Music}};
  });
  ASSERT_NE(finished_music, rows.end());
  // Checks that the count is absent; an optional holding 0 would be true here and fail.
  EXPECT_FALSE(finished_music->count);
}

// Each row names a built-in image, which stands in when the theme's icon set lacks its key.
TEST_F(TreeRows, EveryRowHasABuiltInImage) {
  // All Downloads must be open for the category rows looked up below to exist.
  app->main_window.branches = {true, false, false, true};
  const auto rows = tree_rows(*app);
  for (const TreeRow& row : rows)
    EXPECT_FALSE(row.icon.empty()) << row.label;
  struct Case {
    View view;
    std::string_view icon, key, badge;
  };
  using T = model::Category::Tag;
  const Case cases[] = {
      {View{View::All{}}, "folder", "cat-all", ""},
      {View{View::Unfinished{}}, "folder_go", "cat-unfinished", ""},
      {View{View::Finished{}}, "folder", "cat-finished", "tick"},
      {View{View::Cat{T::General}}, "page_white", "cat-documents", ""},
      {View{View::Cat{T::Compressed}}, "page_white_zip", "cat-compressed", ""},
      {View{View::Cat{T::Documents}}, "page_white", "cat-documents", ""},
      {View{View::Cat{T::Music}}, "music", "cat-music", ""},
      {View{View::Cat{T::Programs}}, "application_xp", "cat-programs", ""},
      {View{View::Cat{T::Video}}, "film", "cat-video", ""},
      {View{View::Cat{T::Torrents}}, "folder_link", "cat-torrents", ""},
  };
  for (const Case& c : cases) {
    const auto row = std::ranges::find_if(rows, [&](const TreeRow& r) { return r.view == c.view; });
    // Stops the test before a missing row is dereferenced; the icon tells which case it was.
    ASSERT_NE(row, rows.end()) << c.icon;
    EXPECT_EQ(row->icon, c.icon);
    EXPECT_EQ(row->key, c.key);
    EXPECT_EQ(row->badge, c.badge);
  }
  const TreeRow* queues = labelled(rows, "Queues");
  EXPECT_EQ(queues->key, "cat-queues");
  EXPECT_EQ(queues->badge, "page_white_stack");
}

TEST_F(TreeRows, KeysStepOverRowsWithoutAView) {
  app->main_window.branches = {false, false, false, true};
  app->list.view = View{View::Finished{}};
  const auto rows = tree_rows(*app);
  // All Downloads, Unfinished, Finished, Queues, then three queues.
  ASSERT_EQ(rows.size(), 7u);
  // Finished is at index 2. Index 3, Queues, has no view and is passed over, so one step down
  // lands on 4.
  EXPECT_EQ(step_row(rows, 1), 4u);  // past Queues to the first queue
  EXPECT_EQ(step_row(rows, -1), 1u);
  EXPECT_EQ(step_row(rows, -2), 0u);
  // This lands on the last row. Counting two rows with a view from index 2 would give 5, so a step
  // of 2 is not a plain row count.
  EXPECT_EQ(step_row(rows, 2), 6u);
  app->list.view = View{View::Queue{2}};
  // Rows are built again because the view changed. With no row further down the answer is none,
  // not the same index and not a wrap to the top.
  EXPECT_EQ(step_row(tree_rows(*app), 1), std::nullopt);
}

TEST(Expander, ClassicBoxPixels) {
  struct Case {
    bool expanded;
    int column, row;
    std::uint32_t rgb;
  };
  // The pictures differ at column 4, rows 2 and 6: collapsed has the vertical stroke there,
  // expanded only the box's fill. The fill depends on the state too, as column 1, row 4 shows.
  const Case cases[] = {
      {false, 0, 0, 0xBABBBC}, {true, 8, 8, 0xBABBBC},  {false, 4, 0, 0x919191},
      {false, 0, 4, 0x919191}, {false, 1, 1, 0xFCFCFC}, {true, 1, 1, 0xFAFBFB},
      {false, 1, 3, 0xFAFBFB}, {false, 1, 4, 0xFAFBFB}, {true, 1, 4, 0xEDEDEC},
      {false, 1, 5, 0xEDEDEC}, {false, 1, 7, 0xE3E3E3}, {false, 2, 4, 0x4B63A7},
      {true, 6, 4, 0x4B63A7},  {false, 4, 4, 0x4B63A7}, {false, 4, 2, 0x294272},
      {false, 4, 6, 0x294272}, {true, 4, 2, 0xFAFBFB},  {true, 4, 6, 0xE3E3E3},
      {false, 7, 4, 0xFAFBFB},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.expanded << " " << c.column << "," << c.row);
    EXPECT_EQ(classic_expander_pixel(c.expanded, c.column, c.row), c.rgb);
  }
}

TEST(Expander, ChevronCoverageMaps) {
  struct Case {
    bool expanded;
    int column, row;
    std::uint8_t coverage;
  };
  // Zeros check the places left undrawn, such as column 9 when expanded and row 9 when collapsed.
  const Case cases[] = {
      {true, 0, 0, 0xEC},  {true, 3, 0, 0},     {true, 4, 3, 0xDB},  {true, 4, 5, 0x53},
      {true, 8, 1, 0xA3},  {true, 9, 0, 0},     {false, 0, 0, 0xC9}, {false, 5, 4, 0x4A},
      {false, 3, 4, 0xBB}, {false, 0, 8, 0xC9}, {false, 5, 0, 0},    {false, 0, 9, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.expanded << " " << c.column << "," << c.row);
    EXPECT_EQ(chevron_coverage(c.expanded, c.column, c.row), c.coverage);
  }
}

}  // namespace
}  // namespace skerrydownloadmanager::mainwindow

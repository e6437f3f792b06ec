/*
 * Checks the span geometry, the column drop, the sort cycle, type-ahead, row names and the reach
 * window, mostly with tables of cases. Pixel values rest on the default order and widths, so a
 * change to those defaults changes the expected numbers here.
 */
#include "skerrydownloadmanager/list/spans.hpp"

#include <gtest/gtest.h>

namespace {

using namespace skerrydownloadmanager::list;

// These three come first in the default order, with widths 62, 150 and 20, which gives the spans
// expected below.
ListState three_columns() {
  auto s = ListState::defaults();
  s.visible.fill(false);
  for (std::size_t c : {9u, 0u, 1u})
    s.visible[c] = true;
  return s;
}

TEST(ListSpans, TouchWithoutOverlapAndFindEdges) {
  auto s = three_columns();
  EXPECT_EQ(spans(s, 10), (std::vector<Span>{{9, 10, 71}, {0, 72, 221}, {1, 222, 241}}));
  s.scroll_x = 5;
  EXPECT_EQ(spans(s, 10).front(), (Span{9, 5, 66}));

  s.scroll_x = 0;
  const auto sp = spans(s, 10);
  // `edge` and `inside` are indexes into the spans, not column numbers: 1 means the second span,
  // which is column 0.
  struct Case {
    float x;
    std::optional<std::size_t> edge;
    std::optional<std::size_t> inside;
  };
  const Case cases[] = {
      {71.5f - 4, 0, 0},      // exactly 4 left of the edge: resize
      {71.5f - 4.6f, {}, 0},  // 4.6 left of it: a press for moving
      {75.5f, 0, 1},          // the first span that holds the edge wins
      {150, {}, 1},          {300, {}, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.x);
    EXPECT_EQ(edge_at(sp, c.x), c.edge);
    EXPECT_EQ(span_at(sp, c.x), c.inside);
  }
}

TEST(ListSpans, DroppingAColumnReordersTheShownOnesAndMovesHiddenOnesLast) {
  auto s = ListState::defaults();
  s.visible[1] = false;  // Q hidden: it keeps a place in the order until a drop
  const auto sp = spans(s, 10);
  struct Case {
    const char* name;
    std::size_t column;
    float pointer;
    std::vector<std::size_t> order;
  };
  // The pointer snaps to the nearest edge first. For "before File Name", 70 snaps to 72; one span
  // starts left of that, so column 2 goes to index 1. For "past the end", all 12 shown spans start
  // left of the drop; taking column 9 out makes that index 11, the end of the shown ones, and
  // hidden column 1 follows.
  const Case cases[] = {
      {"onto its own place", 2, 250, {9, 0, 2, 3, 4, 5, 12, 10, 11, 6, 8, 7, 1}},
      {"before File Name", 2, 70, {9, 2, 0, 3, 4, 5, 12, 10, 11, 6, 8, 7, 1}},
      {"to the front", 0, 0, {0, 9, 2, 3, 4, 5, 12, 10, 11, 6, 8, 7, 1}},
      {"past the end", 9, 5000, {0, 2, 3, 4, 5, 12, 10, 11, 6, 8, 7, 9, 1}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(moved_order(s, sp, c.column, drop_x(sp, c.pointer)), c.order);
  }
  // A tie keeps the earlier edge.
  const std::vector<Span> two{{0, 0, 9}, {1, 20, 29}};
  // 15 is 5 away from both 10 and 20.
  EXPECT_EQ(drop_x(two, 15), 10);
}

TEST(ListSpans, HeaderClicksCycleTheSort) {
  using Sort = std::optional<std::pair<std::size_t, bool>>;
  Sort s;
  s = next_sort(s, 2);
  EXPECT_EQ(s, (Sort{{2, true}}));
  s = next_sort(s, 2);
  EXPECT_EQ(s, (Sort{{2, false}}));
  EXPECT_EQ(next_sort(s, 2), Sort{});
  // Another column starts again at true, whatever the state of the previous one.
  EXPECT_EQ(next_sort(s, 3), (Sort{{3, true}}));
}

// Fills just the cells that find_typed() and row_name() read.
Row named(std::string name, std::string status = "", std::string size = "") {
  Row r;
  r.cells.set(0, name);
  r.cells.set(3, status);
  r.cells.set(2, size);
  return r;
}

TEST(ListSpans, TypeAheadWrapsOnceAndNeedsTheWholePrefix) {
  const std::vector<Row> kept = {named("Abc.zip"), named("x.bin"), named("ABD.iso"), named("a")};
  // Points into `kept`, which has to stay alive and unresized while `rows` is used.
  const std::vector<const Row*> rows = {&kept[0], &kept[1], &kept[2], &kept[3]};
  struct Case {
    const char* typed;
    std::size_t start;
    std::optional<std::size_t> found;
  };
  // "ab" from 3 passes over "a", which is too short, and wraps to row 0. "a" from 3 finds row 3
  // itself, since the start row is tried first.
  const Case cases[] = {
      {"ab", 1, 2}, {"ab", 3, 0}, {"abcd", 0, {}}, {"a", 3, 3}, {"q", 0, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.typed) + " from " + std::to_string(c.start));
    EXPECT_EQ(find_typed(rows, c.typed, c.start), c.found);
  }
}

TEST(ListSpans, RowNamesLeaveOutEmptyTexts) {
  Row noted = named("a.zip", "Merging", "2 KB");
  // Replaces the text of cell 3 in the name.
  noted.status_detail = "Merging 40%";
  struct Case {
    Row row;
    const char* name;
  };
  const Case cases[] = {
      {named("a.zip", "Complete", "2 KB"), "a.zip, Complete, 2 KB"},
      {named("a.zip", "Stopped", ""), "a.zip, Stopped"},
      {noted, "a.zip, Merging 40%, 2 KB"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(row_name(c.row), c.name);
  }
}

TEST(ListSpans, ScreenReadersReachAWindowRoundTheVisibleRows) {
  struct Case {
    std::size_t rows, first, visible, start;
  };
  // The default reach of 300 applies. For 10 visible rows at 500, (300 - 10) / 2 = 145 rows go in
  // front, so the window starts at 355. Near the end it is held at 1000 - 300 = 700.
  const Case cases[] = {
      {300, 100, 10, 0},     // every row has a node
      {1000, 500, 10, 355},  // centred on the visible rows
      {1000, 10, 10, 0},
      {1000, 995, 5, 700},  // never past the end
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.first);
    EXPECT_EQ(reach_start(c.rows, c.first, c.visible), c.start);
  }
}

}  // namespace

/*
 * Replays sequences of set() calls on a list::Cells and on a plain array of strings, then expects
 * both to hold the same texts.
 */
#include "skerrydownloadmanager/list/row.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

namespace list = skerrydownloadmanager::list;

// A row's texts kept in one buffer read back as set, whatever the order, the lengths and the
// columns left empty.
TEST(RowCells, EachColumnReadsBackAsSetInAnyOrder) {
  struct Step {
    std::size_t column;
    std::string text;
  };
  struct Case {
    const char* what;
    std::vector<Step> steps;
  };
  // Long enough to make the texts behind it move when it comes and goes.
  const std::string long_text(300, 'x');
  const Case cases[] = {
      {"none", {}},
      {"in order", {{0, "a.zip"}, {2, "1.00  MB"}, {3, "Complete"}, {12, "last"}}},
      {"backwards", {{12, "last"}, {7, "https://a.example/f"}, {0, "first"}}},
      {"grown and shrunk", {{5, "1"}, {5, long_text}, {6, "y"}, {5, ""}, {5, "short"}}},
      {"the first and last emptied", {{0, "a"}, {12, "b"}, {0, ""}, {12, ""}, {6, "mid"}}},
      {"its own text again", {{4, "same"}, {4, "same"}, {3, "Stopped"}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // The plain array is the model to compare with; it and the cells start empty for each case.
    std::array<std::string, list::kColumns> want;
    list::Cells cells;
    for (const auto& step : c.steps) {
      want[step.column] = step.text;
      cells.set(step.column, step.text);
    }
    for (std::size_t column = 0; column < list::kColumns; ++column)
      EXPECT_EQ(cells[column], want[column]) << "column " << column;
    // Equality may depend on the final texts only, not on the sequence of writes that led to them.
    EXPECT_EQ(list::Cells(want), cells);
  }
}

}  // namespace

/*
 * Checks how keys move the selection of a list, through a plain function that needs no window.
 */
#include <gtest/gtest.h>

#include <optional>

#include "skerrydownloadmanager/winui/row_list.hpp"

namespace skerrydownloadmanager::winui {
namespace {

using K = tk::Key;

// Rows 5 to 14 are in view. Page Down goes from 7 to 14 and from there a whole page to 24; from 25
// it would reach 35 and is held at 29. A move stopped at an end still returns the row, while a key
// with no meaning here gives nullopt.
TEST(RowList, KeysMoveTheSelectionWithinTheRowsAndByPages) {
  // 30 rows, 10 in view from row 5.
  struct Case {
    const char* what;
    K key;
    std::optional<std::size_t> current;
    std::optional<std::size_t> want;
  } cases[] = {
      {"down from nothing takes the first", K::ArrowDown, std::nullopt, 0},
      {"down", K::ArrowDown, 7, 8},
      {"down stops at the last", K::ArrowDown, 29, 29},
      {"up stops at the first", K::ArrowUp, 0, 0},
      {"home", K::Home, 12, 0},
      {"end", K::End, 3, 29},
      {"page down goes to the last row in view first", K::PageDown, 7, 14},
      {"page down from the last row in view moves a page", K::PageDown, 14, 24},
      {"page down stops at the last", K::PageDown, 25, 29},
      {"page up goes to the first row in view first", K::PageUp, 9, 5},
      {"page up from the first row in view moves a page", K::PageUp, 5, 0},
      {"other keys move nothing", K::Space, 4, std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(row_list_key(c.key, 30, c.current, 5, 10), c.want);
  }
  // With no rows there is nothing to select, so Down must not give 0.
  EXPECT_EQ(row_list_key(K::ArrowDown, 0, std::nullopt, 0, 10), std::nullopt);
}

}  // namespace
}  // namespace skerrydownloadmanager::winui

/*
 * Checks the functions behind the menus with tables of inputs and expected results: label marks,
 * stepping between entries, sizes, the layout of the menu bar and placement on the screen. No
 * window or frame is involved. Text widths come in as numbers or through a callback, so the
 * results do not depend on fonts.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "skerrydownloadmanager/chrome/measure.hpp"
#include "skerrydownloadmanager/chrome/menu.hpp"
#include "skerrydownloadmanager/chrome/place.hpp"

namespace skerrydownloadmanager::chrome {
namespace {

using E = MenuEntry<int>;

// Plain holds the text without its marks, whether a mark was found, and the index of the marked
// character, 0 when there is none. The index counts characters of the stripped text: "Größe " is 6
// characters but 8 bytes in UTF-8, so the ä is at 6. A lone "&" at the end marks nothing and stays
// in the text.
TEST(MenuLabels, PlainRemovesMarksAndFindsTheKey) {
  struct Case {
    std::string_view label;
    Plain want;
  } cases[] = {
      {"&&Save", {"&Save", false, 0}},
      {"Save &As", {"Save As", true, 5}},
      {"Tail&", {"Tail&", false, 0}},
      {"&File", {"File", true, 0}},
      {"No marks", {"No marks", false, 0}},
      {"&One &Two", {"One Two", true, 4}},           // the last mark wins
      {"R&&D &Tools", {"R&D Tools", true, 4}},       // "&&" counts as one character
      {"Größe &ändern", {"Größe ändern", true, 6}},  // characters, not bytes
      {"", {"", false, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    EXPECT_EQ(plain(c.label), c.want);
  }
}

// The key is a string because one character may take several bytes, as "ü" does; lower-casing has
// to work beyond ASCII.
TEST(MenuLabels, AccessKeyIsTheMarkedCharacterLowerCased) {
  struct Case {
    std::string_view label;
    std::optional<std::string> want;
  } cases[] = {
      {"&Downloads", "d"},     {"Plain", std::nullopt}, {"&&Save", std::nullopt},
      {"Tail&", std::nullopt}, {"Save &As", "a"},       {"&Über", "ü"},
      {"&7-Zip", "7"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    EXPECT_EQ(access_key(c.label), c.want);
  }
}

// The returned view must not point into the caller's string: overwriting built in place would then
// turn a into x's. Equal data pointers show that the second call found the first copy.
TEST(MenuLabels, InterningKeepsOneCopyPerText) {
  std::string built = "file-";
  built += "name.zip";
  const std::string_view a = label(built);
  built.assign(built.size(), 'x');  // the caller's text changes; the interned one does not
  const std::string_view b = label("file-name.zip");
  EXPECT_EQ(a.data(), b.data());
  EXPECT_EQ(a, "file-name.zip");
}

// A hint goes only when it ends the text and reads as a shortcut: F5, Ctrl+O and Ctrl-+ go, while
// "?", a plain word, "Alt Left" and a chain of three modifiers stay. Trailing blanks go with or
// without a hint.
TEST(MenuLabels, WithoutShortcutDropsOnlyShortcutHints) {
  struct Case {
    std::string_view text, want;
  } cases[] = {
      {"Open (Ctrl+O)  ", "Open"},
      {"Refresh (F5)", "Refresh"},
      {"Zoom (Ctrl-+)", "Zoom"},
      {"Help (?)", "Help (?)"},
      {"Save (copy)", "Save (copy)"},
      {"Back (Alt Left)", "Back (Alt Left)"},
      {"Back (Ctrl+Shift+Alt+X)", "Back (Ctrl+Shift+Alt+X)"},
      {"Empty ()", "Empty ()"},
      {"No hint  ", "No hint"},
      {"Open (Ctrl+O) later", "Open (Ctrl+O) later"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(without_shortcut(c.text), c.want);
  }
}

// Without a start, +1 takes the first entry and -1 the last. A menu with nothing to land on must
// give nullopt rather than be searched in circles.
TEST(MenuStep, SkipsSeparatorsAndWraps) {
  const std::vector<E> three{E::Item{"A", 1}, E::Separator{}, E::Item{"B", 2, false}};
  const std::vector<E> only_sep{E::Separator{}};
  const std::vector<E> none;
  struct Case {
    const std::vector<E>* entries;
    std::optional<std::size_t> from;
    int dir;
    std::optional<std::size_t> want;
  } cases[] = {
      {&three, 0, +1, 2},
      {&three, std::nullopt, -1, 2},
      {&three, std::nullopt, +1, 0},
      {&three, 2, +1, 0},
      {&three, 0, -1, 2},
      {&three, 9, +1, 0},  // an index past the end counts as none
      {&only_sep, std::nullopt, +1, std::nullopt},
      {&none, 0, +1, std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.from.value_or(99) << " dir " << c.dir);
    EXPECT_EQ(step(*c.entries, c.from, c.dir), c.want);  // disabled "B" is not skipped
  }
}

// The width is the widest row plus 38 and a margin of 30, or 48 once there is a sub-menu; the
// height is 6 plus 22 per row and 9 per separator. Rows compete with their own totals: 40 + 28 +
// 30 = 98 with a shortcut beats the radio row's 90, so the last menu is 98 + 38 + 30 = 166 wide.
TEST(MenuSize, FromRowWidths) {
  using K = Row::Kind;
  struct Case {
    const char* name;
    std::vector<RowWidth> rows;
    MenuSize want;
  } cases[] = {
      {"empty", {}, {68, 6}},
      {"three items and a separator",
       {{K::item, 40}, {K::item, 50}, {K::separator, 0}, {K::item, 20}},
       {50 + 38 + 30, 6 + 3 * 22 + 9}},
      {"a sub-menu widens the margin", {{K::item, 40}, {K::sub, 30}}, {40 + 38 + 48, 50}},
      {"a shortcut adds its gap and label",
       {{K::item, 40, 30.f}, {K::radio, 90}},
       {40 + 28 + 30 + 38 + 30, 50}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(menu_size_of(c.rows), c.want);
  }
}

// An excess of 1 over the second width is ignored, an excess of 2 is not.
TEST(MenuSize, MenuWidthPrefersTheSystemUnlessTheToolkitNeedsMore) {
  EXPECT_EQ(menu_width_for(40, 40), 40);
  EXPECT_EQ(menu_width_for(41, 40), 40);
  EXPECT_EQ(menu_width_for(42, 40), 42);
  EXPECT_EQ(menu_width_for(30, 40), 40);
}

// A heading is its label, left edge, width and text position. The edges add up, 0 + 42 = 42 and 42
// + 32 = 74, and the text starts 7 further in.
TEST(MenuBar, EnglishUsesTheFixedTable) {
  const auto same = [](std::string_view s) { return std::string(s); };
  const auto never = [](std::string_view) -> float {
    ADD_FAILURE() << "English headings are not measured";
    return 0;
  };
  const std::vector<BarHeading> want{{"&Tasks", 0, 42, 7},
                                     {"&File", 42, 32, 49},
                                     {"&Downloads", 74, 73, 81},
                                     {"&View", 147, 39, 154},
                                     {"&Help", 186, 39, 193}};
  EXPECT_EQ(bar_layout(same, never), want);
}

// A single translation gives up the fixed widths for the whole bar, so Tasks becomes 5 * 6 + 14 =
// 44 wide instead of 42. Headings are measured without their "&", once each and in order.
TEST(MenuBar, OneTranslatedHeadingMeasuresAllFive) {
  const auto translate = [](std::string_view s) {
    return s == "&File" ? std::string("&Datei") : std::string(s);
  };
  std::vector<std::string> measured;
  const auto measure = [&](std::string_view s) {
    measured.emplace_back(s);
    return float(s.size() * 6);
  };
  const std::vector<BarHeading> got = bar_layout(translate, measure);
  EXPECT_EQ(measured, (std::vector<std::string>{"Tasks", "Datei", "Downloads", "View", "Help"}));
  const std::vector<BarHeading> want{{"&Tasks", 0, 44, 7},
                                     {"&Datei", 44, 44, 51},
                                     {"&Downloads", 88, 68, 95},
                                     {"&View", 156, 38, 163},
                                     {"&Help", 194, 38, 201}};
  EXPECT_EQ(got, want);
}

// The cone runs from the old position to the two corners of the nearer side. From (150, 120) the
// lower corner (200, 250) has slope 130 / 50 = 2.6, so a move with slope 60 / 30 = 2 is inside;
// the upper corner has -0.4, so a move with -2.5 is outside.
TEST(MenuGeometry, HeadingIntoTheSubMenu) {
  const tk::Rect sub{{200, 100}, {300, 250}};
  struct Case {
    const char* name;
    tk::Pos2 from, to;
    bool want;
  } cases[] = {
      {"straight at it", {150, 120}, {190, 125}, true},
      {"diagonally down inside the cone", {150, 120}, {180, 180}, true},
      {"back away from it", {150, 120}, {120, 122}, false},
      {"far above the cone", {150, 120}, {190, 20}, false},
      {"from its right, toward its right edge", {350, 120}, {320, 130}, true},
      {"on the cone's edge", {150, 120}, {200, 100}, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(heading_into(c.from, c.to, sub), c.want);
  }
}

// A sub-menu that changes sides overlaps its parent by 4: 700 - 200 + 4 = 504, or 160 - 4 = 156
// from right to left. Near the bottom a menu without an opener moves up by its whole height, 650 -
// 100 = 550, but a sub-menu only until it meets the edge, 700 - 100 = 600. Without a work area
// neither edge corrects the position.
TEST(MenuGeometry, PlaceKeepsMenusInsideTheWorkArea) {
  const tk::Rect work{{0, 0}, {1000, 700}};
  const tk::Rect parent{{700, 100}, {900, 300}};
  struct Case {
    const char* name;
    float x, y, w, h;
    std::optional<tk::Rect> opener;
    std::optional<tk::Rect> work;
    bool rtl;
    tk::Pos2 want;
  } cases[] = {
      {"fits", 100, 100, 200, 100, std::nullopt, work, false, {100, 100}},
      {"past the right edge opens leftwards",
       900,
       100,
       200,
       100,
       std::nullopt,
       work,
       false,
       {700, 100}},
      {"a sub-menu there goes left of its parent",
       894,
       100,
       200,
       100,
       parent,
       work,
       false,
       {504, 100}},
      {"near the bottom opens above the point",
       100,
       650,
       200,
       100,
       std::nullopt,
       work,
       false,
       {100, 550}},
      {"a sub-menu near the bottom meets the bottom",
       894,
       650,
       200,
       100,
       parent,
       work,
       false,
       {504, 600}},
      {"no work area", 900, 650, 200, 100, std::nullopt, std::nullopt, false, {900, 650}},
      {"no work area, right to left",
       900,
       650,
       200,
       100,
       std::nullopt,
       std::nullopt,
       true,
       {700, 650}},
      {"right to left opens leftwards", 500, 100, 200, 100, std::nullopt, work, true, {300, 100}},
      {"right to left at the left edge opens at the point",
       100,
       100,
       200,
       100,
       std::nullopt,
       work,
       true,
       {100, 100}},
      {"right to left sub-menu at the left edge goes right of its parent",
       150,
       100,
       200,
       100,
       tk::Rect{{0, 100}, {160, 300}},
       work,
       true,
       {156, 100}},
      {"right to left never passes the right edge",
       1100,
       100,
       200,
       100,
       std::nullopt,
       work,
       true,
       {800, 100}},
      {"never above or left of the work area",
       -50,
       -20,
       200,
       100,
       std::nullopt,
       work,
       false,
       {0, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const tk::Pos2 got = place_in(c.x, c.y, c.w, c.h, c.opener, c.work, c.rtl);
    EXPECT_EQ(got.x, c.want.x);
    EXPECT_EQ(got.y, c.want.y);
  }
}

}  // namespace
}  // namespace skerrydownloadmanager::chrome

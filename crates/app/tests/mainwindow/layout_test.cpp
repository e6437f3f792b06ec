// The main window's measures: toolbar widths under a cap, the pane's width and the splitter's
// limits, the status strip's texts and the empty list's notice.
#include "mainwindow/layout.hpp"

#include <gtest/gtest.h>

#include <numeric>
#include <vector>

#include "mainwindow/toolbar.hpp"
#include "skerrydownloadmanager/settings/settings.hpp"

namespace skerrydownloadmanager::mainwindow {
namespace {

constexpr bool kArrows[11] = {false, true,  false, false, false, false,
                              false, false, false, true,  true};

float row_width(const std::vector<float>& widths) {
  float sum = 0;
  for (std::size_t i = 0; i < widths.size(); ++i)
    sum += widths[i] + (kArrows[i] ? kArrowPart : 0);
  return sum;
}

TEST(ToolbarWidths, WideWindowsKeepNaturalWidthsAndNarrowOnesShareACapNeverUnder66) {
  const std::vector<float> labels = {40, 60, 35, 25, 45, 35, 90, 42, 52, 60, 58};
  // Room for every natural width (12 + label, at least 66).
  const auto wide = button_widths(labels, kArrows, 2000);
  EXPECT_EQ(wide[0], 66);   // 52 natural, raised to the minimum
  EXPECT_EQ(wide[6], 102);  // "Delete Completed"-like label, uncut
  EXPECT_EQ(wide[8], 66);

  // A window a little too narrow: only the widest buttons are cut, and the row fits.
  const float room = row_width(wide) - 20;
  const auto capped = button_widths(labels, kArrows, room);
  EXPECT_LE(row_width(capped), room);
  EXPECT_LT(capped[6], 102);
  EXPECT_EQ(capped[0], 66);
  for (const float w : capped)
    EXPECT_GE(w, kMinButton);

  // Far too narrow: every button at 66 and the row overflows.
  const auto tiny = button_widths(labels, kArrows, 300);
  for (const float w : tiny)
    EXPECT_EQ(w, kMinButton);
}

// However narrow the window, a label keeps every letter: a button is never narrower than its
// widest word, and a label longer than its button goes on two lines between its words.
TEST(ToolbarWidths, ALabelCutByTheCapWrapsBetweenItsWordsAndKeepsEveryLetter) {
  // Six points a letter, as a fixed-width font would measure.
  const winui::Measure measure = [](std::string_view text) { return 6.F * float(text.size()); };
  const std::vector<std::string> names = {"Add URL",   "Add Torrent", "Resume",           "Stop",
                                          "Stop All",  "Delete",      "Delete Completed", "Options",
                                          "Scheduler", "Start Queue", "Stop Queue"};
  std::vector<float> labels;
  std::vector<float> words;
  for (const std::string& name : names) {
    labels.push_back(measure(name));
    words.push_back(widest_word(name, measure));
  }
  struct Case {
    const char* what;
    float room;
  };
  const Case cases[] = {{"room for all", 2000}, {"a little short", 800}, {"far too narrow", 300}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const auto widths = button_widths(labels, kArrows, c.room, words);
    for (std::size_t i = 0; i < names.size(); ++i) {
      SCOPED_TRACE(names[i]);
      EXPECT_GE(widths[i], 12 + words[i]);
      const ToolLabel shown = tool_label(names[i], labels[i], widths[i] - 12, measure);
      EXPECT_FALSE(shown.cut);
      ASSERT_LE(shown.lines.size(), 2u);
      std::string joined;
      for (const std::string& line : shown.lines) {
        EXPECT_LE(measure(line), widths[i] - 12) << line;
        joined += (joined.empty() ? "" : " ") + line;
      }
      EXPECT_EQ(joined, names[i]);
    }
  }
  // "Delete Completed" on two lines once the room is short.
  const auto narrow = button_widths(labels, kArrows, 300, words);
  EXPECT_EQ(tool_label(names[6], labels[6], narrow[6] - 12, measure).lines,
            (std::vector<std::string>{"Delete", "Completed"}));
  // A label of three long words in a button of one: the rest ends in an ellipsis, told whole
  // on hover.
  const ToolLabel three = tool_label("Alpha Beta Gamma", 96, 30, measure);
  EXPECT_TRUE(three.cut);
  EXPECT_EQ(three.lines.size(), 2u);
}

TEST(PaneWidth, StoredWidthIsClampedBetween100And60PercentOfTheWindowAndFitsItsRows) {
  EXPECT_EQ(settings::Settings{}.categories_width, kPaneDefault);
  struct Case {
    std::uint32_t stored;
    float window;
    float fits;
    float drawn;
  };
  // clang-format off
  const Case cases[] = {
      {143, 800, 0, 143},
      {0, 800, 0, 100},
      {5000, 800, 0, 480},
      {143, 150, 0, 100},       // a window narrower than 167 keeps 100
      {120, 180, 0, 108},
      {143, 800, 171.5F, 172},  // the rows' counts need more than the default width
      {143, 800, 120, 143},     // they fit in the default width
      {143, 250, 171.5F, 150},  // the window's share still bounds it
      {120, 800, 171.5F, 120},  // a width the user dragged holds
  };
  // clang-format on
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.stored << " in " << c.window << ", fits " << c.fits);
    EXPECT_FLOAT_EQ(pane_width(c.stored, c.window, c.fits), c.drawn);
  }
}

TEST(PaneWidth, SplitterDragStoresThePointerLessEightWithinItsLimits) {
  EXPECT_EQ(dragged_width(211, 800), 203u);
  EXPECT_EQ(dragged_width(0, 800), 100u);
  EXPECT_EQ(dragged_width(-50, 800), 100u);
  EXPECT_EQ(dragged_width(790, 800), 480u);
  EXPECT_EQ(dragged_width(150.6F, 800), 143u);
}

TEST(StatusStrip, SelectedCountShowsFromTwoOn) {
  EXPECT_EQ(strip_left(3, 0), "3 downloads");
  EXPECT_EQ(strip_left(3, 1), "3 downloads");
  EXPECT_EQ(strip_left(3, 3), "3 downloads   3 selected");
  EXPECT_EQ(strip_left(1, 0), "1 download");
  EXPECT_EQ(strip_right(std::nullopt, std::nullopt), std::nullopt);
  EXPECT_EQ(strip_right(std::string("Reading a.txt..."), std::nullopt), "Reading a.txt...");
  EXPECT_EQ(strip_right(std::nullopt, std::string("1 downloading, 2 KB/s")),
            "1 downloading, 2 KB/s");
  EXPECT_EQ(strip_right(std::string("Reading a.txt..."), std::string("1 downloading")),
            "Reading a.txt...   1 downloading");
}

TEST(EmptyNotice, FiltersThenAnEmptyListThenAnEmptyView) {
  struct Case {
    bool filter, view_has, list_has;
    Empty why;
  };
  const Case cases[] = {
      {true, true, true, Empty::Filtered},       {true, false, true, Empty::EmptyView},
      {false, false, false, Empty::NoDownloads}, {true, false, false, Empty::NoDownloads},
      {false, false, true, Empty::EmptyView},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.filter << c.view_has << c.list_has);
    EXPECT_EQ(empty_case(c.filter, c.view_has, c.list_has), c.why);
  }
}

}  // namespace
}  // namespace skerrydownloadmanager::mainwindow

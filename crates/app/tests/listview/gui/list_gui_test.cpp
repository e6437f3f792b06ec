// The list control in list-probe under Xvfb: its picture, header clicks and drags, keys and
// pointer selection, filter boxes and the screen-reader rows.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <string>

#include "jvr_test/child.hpp"
#include "jvr_test/gui_session.hpp"

namespace {

using jvr_test::GuiSession;
using Json = GuiSession::Json;

// Both the window title searched for with xdotool and the name of the window in the dumps.
const std::string kListProbe = "list-probe";
// The probe's list starts at (8, 8): content from (10, 10), a 24-point header, 17-point rows.
constexpr int kHeaderY = 22;
// A height near the middle of a row counted from 0: the rows begin at 10 + 24 = 34, so row 0 gives
// 42 and row 1 gives 59. It is measured from the top of the window, as move() expects.
int row_y(int row) {
  return 34 + 17 * row + 8;
}
// Three rows end at 34 + 3 * 17 = 85, so this height lies in the empty area under them.
constexpr int kBelowRows = 150;
// Default spans: Source 10..71, File Name 72..221, Q 222..241, Size 242..316, Status 317..448.

class ListProbe : public ::testing::Test {
 protected:
  // One session serves the whole suite, while each test starts a probe of its own in it.
  static void SetUpTestSuite() { session_ = new GuiSession(); }
  static void TearDownTestSuite() {
    delete session_;
    session_ = nullptr;
  }

  // Returns once the probe has drawn its final fonts and holds the focus. Pictures taken earlier
  // could differ, and keys sent earlier could go to no window.
  void start(std::vector<std::string> args = {}) {
    // The probe of an earlier start goes first, so the search by title does not meet two windows.
    program_.reset();
    args.insert(args.begin(), {"--list", std::string(LIST_DATA) + "/downloads.json"});
    program_ = session_->start(LIST_PROBE, args);
    ASSERT_TRUE(dump([](const Json& w) { return has_label(w, "fonts settled"); }))
        << "the probe drew no settled frame";
    window_ = session_->tool("xdotool", {"search", "--name", "^" + kListProbe + "$"});
    // The search prints one window id to a line and the first is kept. With no line break, find()
    // gives npos and the text stays whole.
    window_ = window_.substr(0, window_.find('\n'));
    ASSERT_FALSE(window_.empty());
    session_->tool("xdotool", {"windowactivate", "--sync", window_});
    ASSERT_TRUE(dump([](const Json& w) { return w["focused"] == true; }));
  }

  // The probe's window in the first dump that satisfies the predicate.
  std::optional<Json> dump(const GuiSession::Predicate& pred) {
    // The window may be absent from a dump, so the pointer is tested before the predicate sees it.
    // A dump that passes is known to hold the window, which is why the last line of this method
    // dereferences it unchecked. It returns a copy, as the pointer leads into d.
    const auto d = session_->wait_dump([&](const Json& d) {
      const Json* w = GuiSession::window(d, kListProbe);
      return w && pred(*w);
    });
    if (!d) return std::nullopt;
    return *GuiSession::window(*d, kListProbe);
  }
  // Compares whole labels, so a row label that merely contains the word does not count.
  static bool has_label(const Json& w, const std::string& label) {
    return GuiSession::node(w, [&](const Json& n) { return n["label"] == label; }) != nullptr;
  }
  // The labels of the row nodes in order.
  static std::vector<std::string> row_labels(const Json& w) {
    std::vector<std::string> out;
    // Rows may sit at any depth of the tree, so the walk goes through the children of each node.
    // It needs a named std::function to call itself.
    std::function<void(const Json&)> walk = [&](const Json& nodes) {
      for (const Json& n : nodes) {
        if (n.value("role", "") == "list box option") out.push_back(n.value("label", ""));
        if (n.contains("children")) walk(n["children"]);
      }
    };
    if (w.contains("nodes")) walk(w["nodes"]);
    return out;
  }

  // The next frame record the probe prints that satisfies the predicate.
  std::optional<Json> frame(const std::function<bool(const Json&)>& pred) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (std::chrono::steady_clock::now() < deadline) {
      auto line = program_->read_line(std::chrono::seconds(5));
      // A quiet spell of five seconds is no failure; only the deadline of a minute ends the wait.
      if (!line) continue;
      if (!line->starts_with("frame ")) continue;
      Json j = Json::parse(line->substr(6));
      if (pred(j)) return j;
    }
    return std::nullopt;
  }
  // Closes the probe and gives the layout it prints on exit.
  // A loaded window manager may pass over the activation, and the key then goes nowhere: it is
  // pressed again while no layout has come.
  std::optional<Json> layout_at_exit() {
    // At most four presses, each followed by up to about fifteen seconds of reading.
    for (int attempt = 0; attempt < 4; ++attempt) {
      session_->tool("xdotool", {"windowactivate", "--sync", window_, "key", "alt+F4"});
      const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(15);
      while (std::chrono::steady_clock::now() < deadline) {
        auto line = program_->read_line(std::chrono::seconds(5));
        if (line && line->starts_with("layout ")) return Json::parse(line->substr(7));
      }
    }
    return std::nullopt;
  }

  void x(const std::vector<std::string>& args) { session_->tool("xdotool", args); }
  // Positions count from the corner of the probe's window, wherever the window manager has put it.
  void move(int px, int py) {
    x({"mousemove", "--window", window_, std::to_string(px), std::to_string(py)});
  }
  void click(int px, int py, int button = 1) {
    move(px, py);
    x({"click", std::to_string(button)});
  }
  // Modifiers still held down are lifted for the keystroke, so they do not change its meaning.
  void key(const std::string& keys) { x({"key", "--clearmodifiers", keys}); }
  ::testing::AssertionResult matches(const std::string& name) {
    return jvr_test::matches_reference(session_->shot_path(),
                                       std::filesystem::path(LIST_REFS) / (name + ".png"),
                                       std::filesystem::path(LIST_KEEP));
  }

  // Owned by the suite: made before its first test and deleted after its last.
  static GuiSession* session_;
  std::unique_ptr<jvr_test::Child> program_;
  std::string window_;
};

GuiSession* ListProbe::session_ = nullptr;

TEST_F(ListProbe, DrawsTheClassicList) {
  start();
  EXPECT_TRUE(matches("list-classic"));
}

TEST_F(ListProbe, MirrorsForARightToLeftLanguage) {
  start({"--lang", "ar", "--rtl"});
  EXPECT_TRUE(matches("list-classic-ar"));
}

// Clicks on one caption go from ascending to descending to no sort. The unsorted order happens to
// equal the ascending one, so the third step can be told from the first only by its sort being
// null.
TEST_F(ListProbe, SizeClicksCycleTheSortAndTheRowsFollow) {
  start();
  const std::vector<std::string> up = {"a.zip", "b.pdf", "ab.iso"};
  const std::vector<std::string> down = {"ab.iso", "b.pdf", "a.zip"};
  struct Step {
    int x;
    // The column number and whether it ascends, or null for no sort.
    Json sort;
    std::vector<std::string> first_names;
  };
  // Each click a little apart, so that no two make a double click.
  const Step steps[] = {
      {250, Json::array({2, true}), up}, {262, Json::array({2, false}), down}, {274, nullptr, up}};
  for (const Step& s : steps) {
    SCOPED_TRACE(s.sort.dump());
    click(s.x, kHeaderY);
    // The frame shows that the click was taken; the dump after it shows that the rows moved too.
    ASSERT_TRUE(frame([&](const Json& j) { return j["sort"] == s.sort; }));
    ASSERT_TRUE(dump([&](const Json& w) {
      const auto labels = row_labels(w);
      // Anything but three rows is a dump from the wrong moment, and the wait goes on.
      if (labels.size() != 3) return false;
      for (std::size_t i = 0; i < 3; ++i)
        if (!labels[i].starts_with(s.first_names[i] + ", ")) return false;
      return true;
    }));
  }
  const auto layout = layout_at_exit();
  ASSERT_TRUE(layout);
  EXPECT_EQ((*layout)["sort"], nullptr);
}

TEST_F(ListProbe, EdgeDragResizesAndDoubleClickFitsBack) {
  start();
  // The edge of Size lies at x 316.
  move(316, kHeaderY);
  x({"mousedown", "1"});
  move(336, kHeaderY);
  move(356, kHeaderY);
  // Size spans 242 to 316, which is 75 wide, and 40 more make 115. The width is checked with the
  // button still down, so it has to follow the pointer. The index is the column number and not the
  // place on screen.
  ASSERT_TRUE(frame([](const Json& j) { return j["layout"]["widths"][2] == 115; }));
  x({"mouseup", "1"});
  // Waits for the drag to be over before the next press begins another.
  ASSERT_TRUE(frame([](const Json& j) { return j["drag"] == "none"; }));

  // Source (10..71) made 30 wider, then fitted back by a double click on its new edge.
  move(71, kHeaderY);
  x({"mousedown", "1"});
  move(86, kHeaderY);
  move(101, kHeaderY);
  // Source is column 9 and was 62 wide, so 30 more make 92 and put its edge at 101.
  ASSERT_TRUE(frame([](const Json& j) { return j["layout"]["widths"][9] == 92; }));
  x({"mouseup", "1"});
  ASSERT_TRUE(frame([](const Json& j) { return j["drag"] == "none"; }));
  move(101, kHeaderY);
  // Both clicks go in one call, 80 milliseconds apart, to be taken as a double click.
  x({"click", "--repeat", "2", "--delay", "80", "1"});
  ASSERT_TRUE(frame([](const Json& j) { return j["layout"]["widths"][9] == 62; }));
  const auto layout = layout_at_exit();
  ASSERT_TRUE(layout);
  EXPECT_EQ((*layout)["widths"][2], 115);
  EXPECT_EQ((*layout)["widths"][9], 62);
  EXPECT_EQ((*layout)["sort"], nullptr);  // neither edge click sorted
}

TEST_F(ListProbe, AShortCaptionDragSortsALongOneMovesTheColumn) {
  start();
  move(260, kHeaderY);
  x({"mousedown", "1"});
  // Four points are too short a way to count as a drag, so letting go is a click and sorts.
  move(264, kHeaderY);
  x({"mouseup", "1"});
  ASSERT_TRUE(frame([](const Json& j) { return j["sort"] == Json::array({2, true}); }));

  move(260, kHeaderY);
  x({"mousedown", "1"});
  move(245, kHeaderY);
  move(230, kHeaderY);
  // The button is let go only after the probe reports the move; the 30 points travelled were
  // enough to start it.
  ASSERT_TRUE(frame([](const Json& j) { return j["drag"] == "moving"; }));
  x({"mouseup", "1"});
  // Dropped nearest Q's left edge: Size now stands before Q.
  const Json moved = Json::array({9, 0, 2, 1, 3, 4, 5, 12, 10, 11, 6, 8, 7});
  ASSERT_TRUE(frame([&](const Json& j) { return j["layout"]["order"] == moved; }));
  const auto layout = layout_at_exit();
  ASSERT_TRUE(layout);
  EXPECT_EQ((*layout)["order"], moved);
  EXPECT_EQ((*layout)["sort"], Json::array({2, true}));  // the move did not sort again
}

TEST_F(ListProbe, KeysAndPointerSelect) {
  start();
  const Json all = Json::array({1, 2, 3});
  click(150, row_y(0));
  ASSERT_TRUE(frame([](const Json& j) { return j["selected"] == Json::array({1}); }));
  key("shift+End");
  ASSERT_TRUE(frame([&](const Json& j) { return j["selected"] == all; }));
  // The first letter alone would also fit a.zip; the second one leads to ab.iso, which is id 3.
  // The letters follow each other quickly so that they count as one search.
  x({"type", "--delay", "50", "ab"});
  ASSERT_TRUE(frame([](const Json& j) { return j["selected"] == Json::array({3}); }));
  key("ctrl+a");
  ASSERT_TRUE(frame([&](const Json& j) {
    // Sorted on a copy, because the order in which the ids are reported does not matter here.
    auto s = j["selected"].get<std::vector<int>>();
    std::ranges::sort(s);
    return j["select"] == "all" && s == std::vector<int>{1, 2, 3};
  }));

  // A right click on the empty area clears the selection as well as opening the menu.
  click(150, kBelowRows, 3);
  const auto menu = frame([](const Json& j) { return j.contains("menu"); });
  ASSERT_TRUE(menu);
  EXPECT_EQ((*menu)["menu"]["row"], "empty area");
  EXPECT_EQ((*menu)["select"], "clear");
  EXPECT_EQ((*menu)["selected"], Json::array());

  // From below the rows up into the second row: rows 2 and 3 are crossed.
  move(150, kBelowRows);
  x({"mousedown", "1"});
  // 110 is still under the last row, so the band starts in the empty area before it reaches the
  // rows.
  move(150, kBelowRows - 40);
  move(150, row_y(1));
  ASSERT_TRUE(frame([](const Json& j) {
    // The field is a plain word for other actions, such as "all", so its type is checked before
    // looking inside. The band counts rows from 0, and [1, 2] stands for the ids 2 and 3.
    return j.contains("select") && j["select"].is_object() && j["select"].contains("band") &&
           j["select"]["band"] == Json::array({1, 2});
  }));
  x({"mouseup", "1"});
  const auto ended = frame([](const Json& j) { return j["select"] == "end band"; });
  ASSERT_TRUE(ended);
  EXPECT_EQ((*ended)["selected"], Json::array({2, 3}));
}

TEST_F(ListProbe, StatusFunnelOpensItsBoxAndFiltersByValue) {
  start();
  click(438, kHeaderY);  // the Status funnel
  const auto opened = dump([](const Json& w) { return has_label(w, "Error"); });
  ASSERT_TRUE(opened);
  // The menu role tells the box from the Status caption, which may carry the same label.
  const Json* box = GuiSession::node(*opened, [](const Json& n) {
    return n.value("role", "") == "menu" && n.value("label", "") == "Status";
  });
  ASSERT_TRUE(box);
  const Json& r = (*box)["rect"];
  // The rectangle lists left, top, right and bottom, so this is the width and the next line the
  // height.
  EXPECT_EQ(r[2].get<double>() - r[0].get<double>(), 230);
  EXPECT_EQ(r[3].get<double>() - r[1].get<double>(), 148);
  for (const char* word : {"Downloading", "Stopped", "Waiting", "Complete"}) {
    SCOPED_TRACE(word);
    // A fresh dump for each word, as the one before was taken ahead of the last click.
    const auto w = dump([&](const Json& d) { return has_label(d, word); });
    ASSERT_TRUE(w);
    const Json* check = GuiSession::node(*w, [&](const Json& n) { return n["label"] == word; });
    ASSERT_TRUE(check);
    const Json& cr = (*check)["rect"];
    click(int((cr[0].get<double>() + cr[2].get<double>()) / 2),
          int((cr[1].get<double>() + cr[3].get<double>()) / 2));
    ASSERT_TRUE(dump([&](const Json& d) {
      const Json* n = GuiSession::node(d, [&](const Json& m) { return m["label"] == word; });
      // A node that does not say whether it is selected counts as still ticked, so the wait goes
      // on.
      return n && n->value("selected", true) == false;
    }));
  }
  // Error is the one word left ticked, and b.pdf is the one row with that status.
  ASSERT_TRUE(dump([](const Json& w) {
    const auto labels = row_labels(w);
    return labels.size() == 1 && labels[0].starts_with("b.pdf, ");
  }));
}

TEST_F(ListProbe, FileNameFilterKeepsMatchingRowsAfterEnter) {
  start();
  click(211, kHeaderY);  // the File Name funnel
  ASSERT_TRUE(frame([](const Json& j) { return j["box"] == true; }));
  // No click into the box is needed: it takes the keys once it is open. Capitals find the
  // lower-case name, and the rows narrow before Enter is pressed.
  x({"type", "--delay", "50", "AB"});
  ASSERT_TRUE(dump([](const Json& w) {
    const auto labels = row_labels(w);
    return labels.size() == 1 && labels[0].starts_with("ab.iso, ");
  }));
  key("Return");
  ASSERT_TRUE(frame([](const Json& j) { return j["box"] == false; }));
  // Enter closes the box but must not drop its filter. The rows are read from a dump without the
  // box, so they cannot come from the time when it was open.
  const auto after = dump([](const Json& w) { return !has_label(w, "File Name"); });
  ASSERT_TRUE(after);
  const auto labels = row_labels(*after);
  ASSERT_EQ(labels.size(), 1u);
  EXPECT_TRUE(labels[0].starts_with("ab.iso, "));
}

TEST_F(ListProbe, ScreenReadersSeeTheListAndAWindowOfRows) {
  start();
  const auto first = dump([](const Json& w) { return has_label(w, "Downloads"); });
  ASSERT_TRUE(first);
  const Json* list = GuiSession::node(*first, [](const Json& n) {
    return n.value("role", "") == "list box" && n.value("label", "") == "Downloads";
  });
  ASSERT_TRUE(list);
  const auto labels = row_labels(*first);
  ASSERT_EQ(labels.size(), 3u);
  for (const auto& label : labels) {
    SCOPED_TRACE(label);
    // name, status, size
    EXPECT_EQ(std::ranges::count(label, ','), 2);
  }
  EXPECT_TRUE(labels[1].starts_with("b.pdf, ")) << labels[1];

  program_.reset();
  start({"--rows", "997", "--scroll-to", "520"});
  const auto many = dump([](const Json& w) { return has_label(w, "fonts settled"); });
  ASSERT_TRUE(many);
  const auto window = row_labels(*many);
  // A long list is given to screen readers in part: 300 row nodes, placed around what is in view.
  EXPECT_EQ(window.size(), 300u);
  // The visible rows lie inside the window: row 520 among them.
  // Row 520 (the generated file-517) was brought into view; the first rows lie outside.
  auto named = [&](const std::string& name) {
    // The names are passed with their comma, so that one name cannot match as the beginning of a
    // longer one.
    return std::ranges::any_of(window, [&](const std::string& l) { return l.starts_with(name); });
  };
  EXPECT_TRUE(named("file-517.bin, ")) << (window.empty() ? "" : window.front());
  EXPECT_FALSE(named("a.zip, "));
}

}  // namespace

// The language picker's rows, names and list keys, and its body on synthetic input.
#include <gtest/gtest.h>

#include "harness.hpp"
#include "skerrydownloadmanager/i18n/i18n.hpp"
#include "skerrydownloadmanager/langpick/picker.hpp"

namespace skerrydownloadmanager::langpick {
namespace {

// Leaves the selection at its default, as rows() depends only on the search and the form.
std::vector<Row> rows_for(std::string search, bool first_run) {
  Picker p;
  p.search = std::move(search);
  p.first_run = first_run;
  return p.rows();
}

TEST(LanguagePicker, TheSearchKeepsTheLanguagesWhoseNamesOrCodeHoldIt) {
  struct Case {
    const char* search;
    bool first_run;
    std::vector<Row> rows;
  };
  // The lists are compared whole and in order, so a language added to the table whose name or code
  // contains one of these texts changes the expected rows.
  const Case cases[] = {
      {"deu", false, {"de"}},          // the native name Deutsch
      {"  DEU ", false, {"de"}},       // trimmed, any case
      {"pt", false, {"pt-br", "pt"}},  // by English name: Brazil before Portugal
      {"zzz", false, {}},
      {"norsk", false, {"nb", "nn"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.search);
    EXPECT_EQ(rows_for(c.search, c.first_run), c.rows);
  }
}

TEST(LanguagePicker, TheSystemRowHeadsTheListOutsideTheFirstRunAndWithoutASearch) {
  const auto chosen = rows_for("", false);
  // Stops the test before front() could meet an empty list. More than 14 rows here also means at
  // least 14 in the first-run form, enough for the rows[13] used by the key test.
  ASSERT_GT(chosen.size(), 14u);
  EXPECT_EQ(chosen.front(), std::nullopt);
  const auto first = rows_for("", true);
  EXPECT_EQ(first.size(), chosen.size() - 1);
  EXPECT_NE(first.front(), std::nullopt);
  // Sorted by English name.
  EXPECT_EQ(first.front(), Row("af"));
  EXPECT_TRUE(std::ranges::find(first, Row(std::nullopt)) == first.end());
}

// The escapes are the isolates: U+2068 opens the native name, U+2066 the English one, and U+2069
// closes both.
TEST(LanguagePicker, RowNamesAreIsolatedAndTheEnglishNameOnlyWhenItDiffers) {
  EXPECT_EQ(row_names(Row("de")),
            (std::pair<std::string, std::string>{"\u2068Deutsch\u2069", "\u2066German\u2069"}));
  EXPECT_EQ(row_names(Row("en")).second, "");
  EXPECT_EQ(row_names(Row("xx-unknown")), (std::pair<std::string, std::string>{"xx-unknown", ""}));
  const auto system = row_names(std::nullopt);
  // Only the start is checked, because the language named after it depends on the machine.
  EXPECT_TRUE(system.first.starts_with("System language")) << system.first;
  EXPECT_EQ(system.second, "");
}

TEST(LanguagePicker, ListKeysMoveTheSelectionAndKeepItInView) {
  Picker p = Picker::first_start();
  const auto rows = p.rows();
  const std::size_t n = rows.size();
  p.selection = rows[0];
  ASSERT_TRUE(p.key(tk::Key::PageDown, {}, n));
  EXPECT_EQ(p.selection, rows[13]);
  // Index 13 is one past the 13 rows visible from scroll 0, so the view moves to 13 - 12 = 1.
  EXPECT_EQ(p.scroll, 1);
  ASSERT_TRUE(p.key(tk::Key::PageUp, {}, n));
  EXPECT_EQ(p.selection, rows[0]);
  EXPECT_EQ(p.scroll, 0);
  // Down from the thirteenth row scrolls by one.
  p.selection = rows[12];
  ASSERT_TRUE(p.key(tk::Key::ArrowDown, {}, n));
  EXPECT_EQ(p.selection, rows[13]);
  EXPECT_EQ(p.scroll, 1);
  ASSERT_TRUE(p.key(tk::Key::End, {.ctrl = true}, n));
  EXPECT_EQ(p.selection, rows[n - 1]);
  // The last index is n - 1, and n - 1 - 12 = n - 13 puts it on the bottom row.
  EXPECT_EQ(p.scroll, int(n) - 13);
  ASSERT_TRUE(p.key(tk::Key::Home, {.ctrl = true}, n));
  EXPECT_EQ(p.selection, rows[0]);
  ASSERT_TRUE(p.key(tk::Key::ArrowUp, {}, n));
  EXPECT_EQ(p.selection, rows[0]);  // not above the first
  EXPECT_FALSE(p.key(tk::Key::Home, {}, n)) << "Home alone belongs to the search box";
}

TEST(LanguagePicker, TheChosenFormStartsOnTheSettingsLanguage) {
  EXPECT_EQ(Picker::chosen(std::string("de")).selection, Row("de"));
  EXPECT_EQ(Picker::chosen(std::nullopt).selection, std::nullopt);
  EXPECT_EQ(Picker::chosen(std::string("xx")).selection, std::nullopt);
  EXPECT_FALSE(Picker::chosen(std::nullopt).first_run);
  EXPECT_TRUE(Picker::first_start().first_run);
}

// One picker serves all frames of a test, so the selection, search and focus flag carry over from
// frame to frame as they do in the window.
struct Body : ::testing::Test {
  tktest::Harness h;
  Picker picker = Picker::first_start();
  dialogs::Outcome<Row> frame(std::vector<tk::Event> events = {}) {
    dialogs::Outcome<Row> out = dialogs::Open{};
    h.frame(std::move(events), [&](tk::Ui& ui) { out = picker.show(ui, {0, 0}); });
    return out;
  }
  static tk::Event key(tk::Key k) { return tk::ev::Key{.key = k, .physical = k}; }
};

TEST_F(Body, EnterTakesTheSelectedRowAndANoMatchSearchTakesNothing) {
  frame();
  // The search is set directly instead of typed; the next frame filters the rows and moves the
  // selection to the only match.
  picker.search = "deu";
  frame();
  EXPECT_EQ(picker.selection, Row("de")) << "the first remaining row is selected";
  EXPECT_EQ(frame({key(tk::Key::Enter)}), (dialogs::Outcome<Row>{dialogs::Done<Row>{"de"}}));
  picker.search = "zzz";
  frame();
  // The selection is still "de" from before, yet Enter leaves the dialog open because no row is
  // shown. Escape works regardless of the rows.
  EXPECT_TRUE(dialogs::is_open(frame({key(tk::Key::Enter)})));
  EXPECT_TRUE(std::holds_alternative<dialogs::Closed>(frame({key(tk::Key::Escape)})));
}

}  // namespace
}  // namespace skerrydownloadmanager::langpick

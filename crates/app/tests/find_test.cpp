// Find next over the shown rows, and selecting the download of an address.
#include <vector>

#include "skerrydownloadmanager/find/find.hpp"
#include "view_fixture.hpp"

namespace skerrydownloadmanager::app {
namespace {

using Ids = std::vector<std::uint64_t>;

// Sets the text alone and leaves the other switches at find::Query's defaults, so a case names
// only the switches it changes.
find::Query query(std::string text) {
  find::Query q;
  q.text = std::move(text);
  return q;
}

TEST_F(ViewFixture, QueriesMatchTheFieldsTheyLookIn) {
  struct Case {
    const char* name;
    find::Query q;
    Ids matches;
  };
  // The helpers take the query by value and return the changed copy, so they nest:
  // cased(whole(query("abc"))) turns on both switches.
  auto whole = [](find::Query q) {
    q.whole = true;
    return q;
  };
  auto cased = [](find::Query q) {
    q.match_case = true;
    return q;
  };
  // Sets all three places to look in at once, so a case that uses it owes nothing to the defaults;
  // three times false gives a query that looks nowhere.
  auto in = [](find::Query q, bool name, bool description, bool address) {
    q.in_name = name;
    q.in_description = description;
    q.in_address = address;
    return q;
  };
  // The expected ids stand in the order of app->list.items, because the loop below walks the items
  // and collects ids as it goes.
  const Case cases[] = {
      {"part of a name", query("report"), {1, 9, 10}},
      {"whole, any case", whole(query("abc")), {12}},
      {"whole, matching case", cased(whole(query("abc"))), {}},
      {"matching case", cased(query("Report")), {1, 10}},
      {"trimmed", query("  seed\t"), {7}},
      {"blanks match nothing", query("   "), {}},
      {"descriptions", in(query("abc"), false, true, false), {10}},
      {"full lower-casing", in(query("åland"), false, true, false), {8}},
      {"not looking anywhere", in(query("report"), false, false, false), {}},
      {"addresses", in(query("files.example.com/"), false, false, true), {1, 9, 10}},
      // The host is a text of its own, so a whole-string search for it finds the download.
      {"whole host", whole(in(query("abc.example.com"), false, false, true)), {12}},
      {"whole address", whole(in(query("https://abc.example.com/x"), false, false, true)), {12}},
      {"page found on", in(query("intranet"), false, false, true), {9}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Ids found;
    for (const auto& i : app->list.items) {
      if (c.q.matches(i)) found.push_back(i.id);
    }
    EXPECT_EQ(found, c.matches);
  }
}

TEST_F(ViewFixture, NextStartsAfterTheFocusAndWraps) {
  // All three rows match "report", as the first case above shows, so each answer here depends only
  // on where the search starts.
  const Ids shown = {1, 9, 10};
  const auto q = query("report");
  EXPECT_EQ(q.next(shown, app->list.items, std::nullopt), 1u);
  EXPECT_EQ(q.next(shown, app->list.items, 1), 9u);
  EXPECT_EQ(q.next(shown, app->list.items, 10), 1u);  // from the last row back to the first
  EXPECT_EQ(q.next(shown, app->list.items, 42), 1u);  // a focus not shown starts at the top

  // Of the three rows only 10 has "ABC" in its description, so a search from 10 passes 1 and 9 and
  // comes round to 10 itself.
  auto only_ten = query("ABC");
  only_ten.in_name = false;
  only_ten.in_description = true;
  only_ten.match_case = true;
  EXPECT_EQ(only_ten.next(shown, app->list.items, 10), 10u);  // the focused row comes last
  EXPECT_EQ(q.next({}, app->list.items, std::nullopt), std::nullopt);
  // An id that no item has is passed over and gives no match.
  const Ids unknown = {404};
  EXPECT_EQ(q.next(unknown, app->list.items, std::nullopt), std::nullopt);
}

TEST_F(ViewFixture, FindNextSelectsAndScrollsWithinTheView) {
  app->list.view = View{View::Cat{model::Category::Tag::Documents}};
  // The selection stands on the last match of the view, so the first search wraps to row 1 at
  // position 0 and the second goes on from there to row 9 at position 1.
  app->list.selection.set(10);
  app->find_next(query("report"));
  EXPECT_EQ(app->list.selection.selected, Ids{1});
  EXPECT_EQ(app->list.selection.anchor, 1u);
  EXPECT_EQ(app->list.list_state.scroll_to, 0u);
  app->find_next(query("report"));
  EXPECT_EQ(app->list.selection.selected, Ids{9});
  EXPECT_EQ(app->list.list_state.scroll_to, 1u);
  EXPECT_EQ(app->list.view, View{View::Cat{model::Category::Tag::Documents}});
  EXPECT_EQ(app->windows.notice, std::nullopt);
}

TEST_F(ViewFixture, FindNextSwitchesToAllForAMatchOutsideTheView) {
  app->list.view = View{View::Cat{model::Category::Tag::Documents}};
  // Documents doesn't show row 7, the only match, so the view has to change before the row can be
  // selected; it is the seventh row of All, hence position 6.
  app->find_next(query("seed"));
  EXPECT_EQ(app->list.view, View{View::All{}});
  EXPECT_EQ(app->list.selection.selected, Ids{7});
  EXPECT_EQ(app->list.selection.cursor, 7u);
  EXPECT_EQ(app->list.list_state.scroll_to, 6u);
}

TEST_F(ViewFixture, FindNextTellsWhenNothingMatches) {
  struct Case {
    const char* text;
    const char* message;
  };
  // The message quotes the trimmed text: " zzz " becomes "zzz", and three blanks leave nothing
  // between the quotes.
  const Case cases[] = {{" zzz ", "Cannot find \"zzz\""}, {"   ", "Cannot find \"\""}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    // View, selection and notice are put back for each case, since the case before it left the
    // view at All and a notice standing.
    app->list.view = View{View::Finished{}};
    app->list.selection.set(4);
    app->windows.notice.reset();
    app->find_next(query(c.text));
    ASSERT_TRUE(app->windows.notice.has_value());
    EXPECT_EQ(app->windows.notice->title, "Find file");
    EXPECT_EQ(app->windows.notice->message, c.message);
    // A search without a match ends with the view at All, yet leaves the selection where it was.
    EXPECT_EQ(app->list.view, View{View::All{}});
    EXPECT_EQ(app->list.selection.selected, Ids{4});
  }
}

TEST_F(ViewFixture, FindNextSearchesTheFilteredRows) {
  app->list.list_state.filters[3] = list::Filter{list::Filter::Values{{"Waiting"}}};
  // The matches 1 and 10 are filtered out, so the search lands on 9 and its position counts the
  // filtered rows only.
  app->find_next(query("report"));
  EXPECT_EQ(app->list.selection.selected, Ids{9});
  EXPECT_EQ(app->list.list_state.scroll_to, 2u);  // among 3, 7, 9, 12
}

TEST_F(ViewFixture, SelectingTheDownloadOfAnAddressTakesTheNewest) {
  app->list.view = View{View::Cat{model::Category::Tag::Documents}};
  // The newline here and the blanks in front further down must not count as part of the address.
  // Documents already shows row 10, so the view stays.
  app->select_download_of("https://files.example.com/Report.pdf\n");
  EXPECT_EQ(app->list.view, View{View::Cat{model::Category::Tag::Documents}});
  EXPECT_EQ(app->list.selection.selected, Ids{10});
  EXPECT_EQ(app->list.list_state.scroll_to, 2u);

  app->list.view = View{View::Cat{model::Category::Tag::Compressed}};
  // Compressed doesn't show row 10, so the view turns to All, where the same row is the tenth:
  // position 9 instead of 2.
  app->select_download_of("  https://files.example.com/Report.pdf");
  EXPECT_EQ(app->list.view, View{View::All{}});
  EXPECT_EQ(app->list.selection.selected, Ids{10});
  EXPECT_EQ(app->list.list_state.scroll_to, 9u);
}

TEST_F(ViewFixture, AnUnknownAddressChangesNothing) {
  app->list.view = View{View::Finished{}};
  app->list.selection.set(4);
  // A position set by hand lets the last check tell an untouched value from a cleared one.
  app->list.list_state.scroll_to = 1;
  app->select_download_of("https://nowhere.example/none");
  EXPECT_EQ(app->list.view, View{View::Finished{}});
  EXPECT_EQ(app->list.selection.selected, Ids{4});
  EXPECT_EQ(app->list.list_state.scroll_to, 1u);
}

}  // namespace
}  // namespace skerrydownloadmanager::app

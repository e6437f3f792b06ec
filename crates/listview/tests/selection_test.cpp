/*
 * Checks Selection by applying events to a known start and comparing the whole resulting value,
 * and by calling its direct setters and forget(). Expected ids are listed in the order they were
 * selected, since comparison is by sequence.
 */
#include "skerrydownloadmanager/selection/selection.hpp"

#include <gtest/gtest.h>

#include <vector>

namespace skerrydownloadmanager::selection {
namespace {

using Ids = std::vector<std::uint64_t>;

// Builds a selection with no drag in progress.
Selection of(Ids selected, std::optional<std::uint64_t> cursor,
             std::optional<std::uint64_t> anchor) {
  return Selection{cursor, anchor, std::move(selected), std::nullopt};
}

TEST(Selection, EventsChangeSelectionCursorAndAnchor) {
  // Row i holds id 10 * (i + 1), and row 6 is the first index past the end.
  const Ids rows = {10, 20, 30, 40, 50, 60};
  struct Case {
    const char* name;
    Selection start;
    std::vector<Event> events;
    Selection want;
  };
  // In "extend keeping", anchor 50 is row 4 and the target is row 3, so 40 and 50 join behind 10
  // and 60. In "additive marquee", the first step gives 60, 10, 20 and skips row 9; the second
  // restarts from 60, adds 20 and finds 60 already there, so 10 is gone and the cursor is on 20.
  const Case cases[] = {
      {"click", of({10, 20}, 10, 10), {Click{2}}, of({30}, 30, 30)},
      {"click past the rows", of({10}, 10, 10), {Click{6}}, of({10}, 10, 10)},
      {"toggle adds", of({10}, 10, 10), {Toggle{3}}, of({10, 40}, 40, 40)},
      {"toggle of the only row", of({20}, 20, 20), {Toggle{1}}, of({}, 20, 20)},
      {"toggle past the rows", of({20}, 20, 20), {Toggle{9}}, of({20}, 20, 20)},
      {"extend without anchor",
       of({}, std::nullopt, std::nullopt),
       {Extend{3, false}},
       of({40}, 40, 40)},
      {"extend upwards", of({50}, 50, 50), {Extend{1, false}}, of({20, 30, 40, 50}, 20, 50)},
      {"extend keeping", of({10, 60}, 60, 50), {Extend{3, true}}, of({10, 60, 40, 50}, 40, 50)},
      {"extend from a hidden anchor", of({99}, 99, 99), {Extend{2, false}}, of({30}, 30, 99)},
      {"focus", of({10}, 10, 10), {Focus{4}}, of({10}, 50, 10)},
      {"focus past the rows", of({10}, 10, 10), {Focus{6}}, of({10}, 10, 10)},
      {"all keeps a shown cursor", of({}, 30, 20), {All{}}, of(rows, 30, 20)},
      {"all moves a hidden cursor", of({}, 99, 99), {All{}}, of(rows, 10, 99)},
      {"clear", of({10, 20}, 20, 10), {Clear{}}, of({}, 20, 10)},
      {"marquee shrinks again",
       of({10}, 10, 10),
       {Marquee{{1, 2, 3}, false}, Marquee{{1, 2}, false}, MarqueeEnd{}},
       of({20, 30}, 30, 30)},
      {"additive marquee",
       of({60}, 60, 60),
       {Marquee{{0, 1, 9}, true}, Marquee{{1, 5}, true}, MarqueeEnd{}},
       of({60, 20}, 20, 20)},
      {"empty marquee", of({60}, 60, 60), {Marquee{{}, false}, MarqueeEnd{}}, of({}, 60, 60)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto s = c.start;
    for (const auto& e : c.events)
      s.apply(e, rows);
    // The comparison includes `drag_base`, which is why marquee cases finish with MarqueeEnd.
    EXPECT_EQ(s, c.want);
  }
}

TEST(Selection, MarqueeKeepsItsBaseUntilItEnds) {
  const Ids rows = {10, 20, 30};
  auto s = of({30}, 30, 30);
  s.apply(Marquee{{0}, true}, rows);
  EXPECT_EQ(s.drag_base, Ids{30});
  // A step that covers no rows falls back to the base, so 10 drops out and 30 stays.
  s.apply(Marquee{{}, true}, rows);
  EXPECT_EQ(s.selected, Ids{30});
  s.apply(MarqueeEnd{}, rows);
  EXPECT_EQ(s.drag_base, std::nullopt);
}

TEST(Selection, AllOnAnEmptyListSelectsNothing) {
  Selection s;
  // With no rows there is no first row to put the cursor on, so it stays unset.
  s.apply(All{}, {});
  EXPECT_EQ(s, Selection{});
}

TEST(Selection, SetAndSetMany) {
  Selection s;
  s.set(7);
  EXPECT_EQ(s, of({7}, 7, 7));
  // The second 4 is dropped, and the cursor and anchor take the first id.
  const Ids many = {4, 2, 4, 9};
  s.set_many(many);
  EXPECT_EQ(s, of({4, 2, 9}, 4, 4));
  s.set_many({});
  EXPECT_EQ(s, of({}, std::nullopt, std::nullopt));
}

TEST(Selection, ForgetTakesARemovedDownloadOutEverywhere) {
  auto s = of({1, 2, 3}, 2, 2);
  // Set by hand to put the selection in the middle of a drag.
  s.drag_base = Ids{2};
  s.forget(2);
  EXPECT_EQ(s.selected, (Ids{1, 3}));
  EXPECT_EQ(s.cursor, std::nullopt);
  EXPECT_EQ(s.anchor, std::nullopt);
  // The base is emptied but still present, so the drag goes on.
  EXPECT_EQ(s.drag_base, Ids{});
}

}  // namespace
}  // namespace skerrydownloadmanager::selection

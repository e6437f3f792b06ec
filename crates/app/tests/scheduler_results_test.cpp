// What the Scheduler window's actions do to the controller: queues replaced by name, running
// flags and the list view carried over, and outside changes to a queue's downloads kept.
#include <gtest/gtest.h>

#include "app_fixture.hpp"
#include "skerrydownloadmanager/scheduler/scheduler.hpp"

namespace skerrydownloadmanager::app {
namespace scheduler_results_test {

namespace sch = scheduler;
using Ids = std::vector<std::uint64_t>;

// A three-way merge: base is what the window started from, edited its own list and current the
// controller's. The result keeps the window's order, drops an id that base had and current lost,
// and appends an id that current gained. In the first row 2 left current and is dropped, 9 is the
// window's own and stays, and 4 is new outside and goes last: 3, 1, 9, 4.
TEST(MergeItems, KeepsTheWindowsEditsAndTheOutsideChanges) {
  struct Case {
    const char* what;
    Ids base, edited, current, merged;
  };
  const Case cases[] = {
      {"reordered and added in the window, removed and added outside",
       {1, 2, 3},
       {3, 1, 2, 9},
       {1, 3, 4},
       {3, 1, 9, 4}},
      {"nothing changed outside", {1, 2}, {2, 1, 7}, {1, 2}, {2, 1, 7}},
      {"nothing changed in the window", {1, 2}, {1, 2}, {1, 2, 5}, {1, 2, 5}},
      {"removed in the window stays removed", {1, 2, 3}, {1, 3}, {1, 2, 3}, {1, 3}},
      {"removed outside is not brought back", {1, 2, 3}, {1, 2, 3}, {1, 3}, {1, 3}},
      {"added on both sides counts once", {1}, {1, 4}, {1, 4}, {1, 4}},
      {"a new queue", {}, {8}, {}, {8}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(scheduler::merge_items(c.base, c.edited, c.current), c.merged);
  }
}

// Does not number the queue; a test that matches queues by key sets the key itself.
queue::Queue queue_named(std::string name, Ids items, bool running = false) {
  queue::Queue q = queue::Queue::make(std::move(name), false);
  q.items = std::move(items);
  q.running = running;
  return q;
}

// The window's copy of the controller's queue at `from`, whose key is its place plus one.
sch::Edited kept_queue(std::string name, Ids items, std::size_t from, Ids seen) {
  queue::Queue q = queue_named(std::move(name), std::move(items));
  q.key = from + 1;
  // The origin ties the copy to a controller queue by key and records the downloads the window
  // last saw there. Those are the base of the merge, so an id in the controller's queue but not in
  // seen counts as added outside, and an id in seen but not in the controller's queue as removed
  // outside.
  return sch::Edited{std::move(q), sch::Origin{from + 1, std::move(seen)}};
}

// The part of a queue the tests compare. The key is left out, so a match says nothing about keys,
// and running defaults to false so that expected rows can omit it.
struct QueueShown {
  std::string name;
  Ids items;
  bool running = false;
  bool operator==(const QueueShown&) const = default;
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// QueueShown; elsewhere a failed comparison would print raw bytes instead of names and ids.
void PrintTo(const QueueShown& s, std::ostream* os) {
  *os << s.name << (s.running ? " (running)" : "") << " [";
  for (const std::uint64_t id : s.items)
    *os << id << " ";
  *os << "]";
}

class SchedulerResults : public AppTest {
 protected:
  static std::vector<QueueShown> queues_shown(const App& a) {
    std::vector<QueueShown> out;
    for (const queue::Queue& q : a.list.queues)
      out.push_back({q.name, q.items, q.running});
    return out;
  }
};

TEST_F(SchedulerResults, AnApplyReplacesTheQueuesByNameAndKeepsOutsideChanges) {
  struct Case {
    const char* what;
    std::vector<queue::Queue> before;
    View view;
    Ids added_later;  // put into the first queue from outside before the apply
    std::vector<sch::Edited> applied;
    std::vector<QueueShown> after;
    View view_after;
  };
  const View all{View::All{}};
  // Three kinds of matching meet in these rows. Downloads follow the key, so the two queues named
  // Q keep separate lists. The running flag follows the name: B does not inherit it from A, while
  // both Qs get it from the first. The view follows the queue it shows: with the queue at place 2
  // removed, a view on place 3 moves to 2, and a view on place 2 itself becomes all downloads.
  const Case cases[] = {
      {"a renamed running queue stops and is not running under its new name",
       {queue_named("Main", {}, true), queue_named("Sync", {}), queue_named("A", {}, true)},
       all,
       {},
       {kept_queue("Main", {}, 0, {}), kept_queue("Sync", {}, 1, {}), kept_queue("B", {}, 2, {})},
       {{"Main", {}, true}, {"Sync", {}, false}, {"B", {}, false}},
       all},
      {"removing the queue the list shows falls back to all downloads",
       {queue_named("Main", {}), queue_named("Sync", {}), queue_named("A", {}),
        queue_named("B", {})},
       View{View::Queue{2}},
       {},
       {kept_queue("Main", {}, 0, {}), kept_queue("Sync", {}, 1, {}), kept_queue("B", {}, 3, {})},
       {{"Main", {}}, {"Sync", {}}, {"B", {}}},
       all},
      {"removing a queue before the shown one keeps the view on its new place",
       {queue_named("Main", {}), queue_named("Sync", {}), queue_named("A", {}),
        queue_named("B", {})},
       View{View::Queue{3}},
       {},
       {kept_queue("Main", {}, 0, {}), kept_queue("Sync", {}, 1, {}), kept_queue("B", {}, 3, {})},
       {{"Main", {}}, {"Sync", {}}, {"B", {}}},
       View{View::Queue{2}}},
      {"a shown queue past the end of the list falls back to all downloads",
       {queue_named("Main", {}), queue_named("Sync", {})},
       View{View::Queue{5}},
       {},
       {kept_queue("Main", {}, 0, {}), kept_queue("Sync", {}, 1, {})},
       {{"Main", {}}, {"Sync", {}}},
       all},
      {"two queues with one name both run when either did",
       {queue_named("Main", {}), queue_named("Sync", {}), queue_named("Q", {1}, true),
        queue_named("Q", {2})},
       all,
       {},
       {kept_queue("Main", {}, 0, {}), kept_queue("Sync", {}, 1, {}), kept_queue("Q", {1}, 2, {1}),
        kept_queue("Q", {2}, 3, {2})},
       {{"Main", {}}, {"Sync", {}}, {"Q", {1}, true}, {"Q", {2}, true}},
       all},
      {"queue 0 renamed in the window keeps a download added meanwhile, at its end",
       {queue_named("Main", {1, 2}), queue_named("Sync", {})},
       all,
       {3},
       {kept_queue("Renamed", {2, 1}, 0, {1, 2}), kept_queue("Sync", {}, 1, {})},
       {{"Renamed", {2, 1, 3}}, {"Sync", {}}},
       all},
      {"the second of two queues with one name keeps a download added meanwhile",
       {queue_named("Main", {}), queue_named("Sync", {}), queue_named("Q", {1}),
        queue_named("Q", {5, 6})},
       all,
       {},
       {kept_queue("Main", {}, 0, {}), kept_queue("Sync", {}, 1, {}), kept_queue("Q", {1}, 2, {1}),
        kept_queue("Q", {5}, 3, {5})},
       {{"Main", {}}, {"Sync", {}}, {"Q", {1}}, {"Q", {5, 6}}},
       all},
      {"a download removed elsewhere meanwhile is not brought back",
       {queue_named("Main", {1, 3}), queue_named("Sync", {})},
       all,
       {},
       {kept_queue("Main", {1, 2, 3}, 0, {1, 2, 3}), kept_queue("Sync", {}, 1, {})},
       {{"Main", {1, 3}}, {"Sync", {}}},
       all},
      {"a queue made in the window takes its own downloads",
       {queue_named("Main", {1}), queue_named("Sync", {})},
       all,
       {},
       {kept_queue("Main", {1}, 0, {1}), kept_queue("Sync", {}, 1, {}),
        sch::Edited{queue_named("New", {4}), {}}},
       {{"Main", {1}}, {"Sync", {}}, {"New", {4}}},
       all},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    auto a = make();
    a->list.queues = c.before;
    std::vector<std::uint64_t> held;
    // Numbers the queues 1, 2, 3 by place, the same rule kept_queue uses, so the origins in the
    // table find their queues. The list held also names the queues a row leaves out of applied:
    // with keys 1 to 4 held and 1, 2 and 4 applied, the queue with key 3 is deleted.
    for (std::size_t i = 0; i < a->list.queues.size(); ++i)
      held.push_back(a->list.queues[i].key = i + 1);
    // The next free key has to lie past the ones just given out, or a queue made by the apply
    // could share a key with an existing one.
    a->work.next_queue_key = held.size() + 1;
    a->list.view = c.view;
    // Runs after the window's copy was taken, as far as the origins tell: Main grows from 1, 2 to
    // 1, 2, 3 while seen is still 1, 2, so 3 is appended to the window's order 2, 1.
    a->queue_later(c.added_later, false);
    // Cleared after the setup, so that the flag checked at the end can have been set by the apply
    // alone.
    a->links.list_dirty = false;
    // The four limits differ within their types, 7 from 3 and true from false, so two swapped
    // fields would fail the checks below.
    a->scheduler_action(sch::Action{sch::Action::Apply{c.applied, {7, 3, true, false}, held}});
    EXPECT_EQ(queues_shown(*a), c.after);
    EXPECT_EQ(a->list.view, c.view_after);
    EXPECT_TRUE(a->list.settings.limits_on);
    EXPECT_EQ(a->list.settings.limits_mb, 7u);
    EXPECT_EQ(a->list.settings.limits_hours, 3u);
    EXPECT_FALSE(a->list.settings.limits_warn);
    EXPECT_TRUE(a->links.list_dirty);
  }
}

TEST_F(SchedulerResults, AQueueDeletedElsewhereWhileTheWindowIsOpenMergesIntoNoOtherQueue) {
  auto a = make();
  // Two queues share the name Q3 on purpose: matching by name could not tell them apart once the
  // places shift.
  a->list.queues = {queue_named("Main download queue", {1}),
                    queue_named("Synchronization queue", {}), queue_named("Q2", {2}),
                    queue_named("Q3", {3, 4}), queue_named("Q3", {5})};
  sch::Scheduler& w = a->scheduler_open();
  w.open_on(3, 0);
  std::vector<sch::Action> actions;
  // The main window deletes Q2, so every later queue moves up one; downloads join Q3 and the
  // main queue from outside.
  a->delete_queue(2);
  // Place 2 is now the first Q3, which the window still holds at place 3 because its copy keeps
  // Q2. A merge by place would put 6 into the window's Q2.
  a->list.queues[2].items.push_back(6);
  a->list.queues[0].items.push_back(7);
  w.sync(a->list.queues);
  EXPECT_FALSE(w.edited()) << "outside changes alone are no edit";
  EXPECT_EQ(w.queues[3].items, (Ids{3, 4, 6}));
  EXPECT_EQ(w.queues[4].items, (Ids{5})) << "the other queue of that name stays apart";
  // Queues and forms run in parallel by index, so this edits the first Q3. Some edit is needed
  // here, since the outside changes left the window unedited.
  w.forms[3].start_at_on = true;
  ASSERT_TRUE(w.edited());
  w.apply(actions);
  // Stops the test before actions[0] would read past the end of an empty vector.
  ASSERT_EQ(actions.size(), 1u);
  a->scheduler_action(actions[0]);
  // The queue deleted elsewhere comes back from the window's copy with its own downloads.
  EXPECT_EQ(queues_shown(*a), (std::vector<QueueShown>{{"Main download queue", {1, 7}},
                                                       {"Synchronization queue", {}},
                                                       {"Q2", {2}},
                                                       {"Q3", {3, 4, 6}},
                                                       {"Q3", {5}}}));
  // With Q2 back at place 2, the first Q3 is at place 3 again and must be the one that got the
  // start time; the second Q3 must not.
  EXPECT_TRUE(a->list.queues[3].schedule.start_at.has_value());
  EXPECT_FALSE(a->list.queues[4].schedule.start_at.has_value());
}

TEST_F(SchedulerResults, AnApplyKeepsTheQueuesTheWindowNeverHeld) {
  auto a = make();
  a->list.queues = {queue_named("Main", {1}), queue_named("Sync", {}), queue_named("Old", {2})};
  sch::Scheduler& w = a->scheduler_open();
  // A queue made elsewhere while the window is open, then the window deletes "Old".
  a->list.queues.push_back(queue_named("Later", {3}));
  // The queue and its form have to go together, as both lists are read by the same index. No sync
  // runs before the apply, so the window has not taken in Later.
  w.queues.erase(w.queues.begin() + 2);
  w.forms.erase(w.forms.begin() + 2);
  std::vector<sch::Action> actions;
  w.apply(actions);
  ASSERT_EQ(actions.size(), 1u);
  a->scheduler_action(actions[0]);
  // Old was held by the window and is gone from its copy, so it is deleted. Later was not held
  // when the window opened, so its absence from the copy is no deletion and it keeps its download.
  EXPECT_EQ(queues_shown(*a),
            (std::vector<QueueShown>{{"Main", {1}}, {"Sync", {}}, {"Later", {3}}}));
}

// Stop and Start carry a name and no key, so between queues of one name the first in the list is
// taken.
TEST_F(SchedulerResults, AStopActsOnTheFirstQueueOfItsNameAndAnUnknownNameOnNone) {
  auto a = make();
  a->list.queues = {queue_named("Main", {}), queue_named("Sync", {}), queue_named("Q", {}, true),
                    queue_named("Q", {}, true)};
  a->scheduler_action(sch::Action{sch::Action::Stop{"Q"}});
  EXPECT_EQ(queues_shown(*a), (std::vector<QueueShown>{
                                  {"Main", {}}, {"Sync", {}}, {"Q", {}, false}, {"Q", {}, true}}));
  a->scheduler_action(sch::Action{sch::Action::Stop{"Gone"}});
  // Main is not running here, so a Start that fell back to the first queue for an unknown name
  // would show up in the check below.
  a->scheduler_action(sch::Action{sch::Action::Start{"Gone"}});
  EXPECT_EQ(queues_shown(*a), (std::vector<QueueShown>{
                                  {"Main", {}}, {"Sync", {}}, {"Q", {}, false}, {"Q", {}, true}}));
}

}  // namespace scheduler_results_test
}  // namespace skerrydownloadmanager::app

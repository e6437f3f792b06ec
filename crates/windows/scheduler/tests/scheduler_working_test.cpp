// The Scheduler window's working copy: forms read and written back, the texts' fallbacks, the
// Apply decision and the merge of the controller's changes while the window is open.
#include <gtest/gtest.h>

#include "skerrydownloadmanager/regional/regional.hpp"
#include "skerrydownloadmanager/scheduler/scheduler.hpp"

namespace skerrydownloadmanager::scheduler {
namespace {

using namespace std::chrono;
using Ids = std::vector<std::uint64_t>;

constexpr year_month_day kToday{year{2026}, month{12}, day{28}};

queue::Queue named(std::string name, Ids items = {}) {
  queue::Queue q = queue::Queue::make(std::move(name), false);
  q.items = std::move(items);
  return q;
}

// The controller's queues, keyed as the controller keys them.
std::vector<queue::Queue> four() {
  std::vector<queue::Queue> out{named("Main download queue"), named("Synchronization queue"),
                                named("Q2", {4}), named("Q3", {1, 2, 3})};
  for (std::size_t i = 0; i < out.size(); ++i)
    out[i].key = i + 1;
  return out;
}

TEST(SchedulerForm, TextsThatDoNotParseFallBackAndValuesAreHeldInRange) {
  struct Case {
    std::string text;
    std::optional<std::uint32_t> retries;
    std::uint32_t files_at_once;
  };
  const Case cases[] = {
      {"0", 1, 1},      {"+7", 7, 7}, {" 7", 10, 4}, {"4294967296", 10, 4},           {"", 10, 4},
      {"150", 150, 99}, {"+", 10, 4}, {"-3", 10, 4}, {"4294967295", 4294967295u, 99},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    queue::Queue q = named("Q");
    Form f = Form::of(q, kToday);
    f.retries_on = true;
    f.retries_text = c.text;
    f.files_at_once_text = c.text;
    f.apply_to(q);
    EXPECT_EQ(q.schedule.retries, c.retries);
    EXPECT_EQ(q.files_at_once, c.files_at_once);
  }
}

TEST(SchedulerForm, WritesOnlyWhatItsTicksAllow) {
  queue::Queue q = named("Q");
  Form f = Form::of(q, kToday);
  EXPECT_EQ(f.start_time, (queue::TimeOfDay{23, 0, 0}));
  EXPECT_EQ(f.stop_time, (queue::TimeOfDay{7, 30, 0}));
  EXPECT_EQ(f.once_date, kToday);
  f.once = true;  // a single start without a start time is not kept
  f.open_file_on = true;
  f.open_file_text = "   ";
  f.force_close = true;  // without the power action
  f.apply_to(q);
  EXPECT_EQ(q.schedule.once, std::nullopt);
  EXPECT_EQ(q.schedule.open_when_done, std::nullopt);
  EXPECT_FALSE(q.schedule.force_close);

  f.start_at_on = true;
  f.start_time = {8, 5, 0};
  f.open_file_text = "  /tmp/done.sh ";
  f.turn_off_on = true;
  f.turn_off_choice = 2;
  f.apply_to(q);
  EXPECT_EQ(q.schedule.start_at, (queue::TimeOfDay{8, 5, 0}));
  EXPECT_EQ(q.schedule.once, (queue::Date{2026, 12, 28}));
  EXPECT_EQ(q.schedule.open_when_done, "/tmp/done.sh");
  EXPECT_EQ(q.schedule.turn_off, queue::TurnOff::Hibernate);
  EXPECT_TRUE(q.schedule.force_close);
  // Read back, the form is the one written.
  const Form again = Form::of(q, year_month_day{year{2030}, month{1}, day{1}});
  EXPECT_EQ(again.once_date, kToday);
  EXPECT_EQ(again.open_file_text, "/tmp/done.sh");

  // A stored date that is no calendar date shows as today.
  q.schedule.once = queue::Date{2026, 2, 30};
  EXPECT_EQ(Form::of(q, kToday).once_date, kToday);
}

TEST(SchedulerState, OpeningAndClosingUntouchedAppliesNothingEvenForOddStoredValues) {
  auto queues = four();
  queues[2].files_at_once = 0;
  queues[3].files_at_once = 500;
  queues[3].schedule.retries = 0;
  queues[3].running = true;
  settings::Settings s;
  s.limits_mb = 0;
  Scheduler w = Scheduler::make(queues, s);
  EXPECT_FALSE(w.queues[3].running);
  std::vector<Action> actions;
  w.apply(actions);
  EXPECT_TRUE(actions.empty());

  // Empty limit texts store the defaults; 0 stores 1.
  w.limits_mb_text = "";
  w.limits_hours_text = "0";
  EXPECT_TRUE(w.edited());
  w.apply(actions);
  ASSERT_EQ(actions.size(), 1u);
  const auto& applied = std::get<Action::Apply>(actions[0].value);
  EXPECT_EQ(applied.limits.limits_mb, 200u);
  EXPECT_EQ(applied.limits.limits_hours, 1u);
  ASSERT_EQ(applied.queues.size(), 4u);
  EXPECT_EQ(applied.queues[3].from->key, 4u);
  EXPECT_EQ(applied.held, (Ids{1, 2, 3, 4}));
  w.apply(actions);
  EXPECT_EQ(actions.size(), 1u) << "the same result is handed over once";
}

TEST(SchedulerSync, OutsideChangesJoinTheCopyWithoutCountingAsEdits) {
  auto live = four();
  Scheduler w = Scheduler::make(live, settings::Settings{});
  // Reordered in the window, then one removed and one added outside.
  w.queues[3].items = {3, 1, 2};
  live[3].items = {1, 3, 7};
  w.sync(live);
  EXPECT_EQ(w.queues[3].items, (Ids{3, 1, 7}));
  EXPECT_EQ(w.applied.first[3].items, (Ids{1, 3, 7}));

  // An outside add alone leaves Apply disabled.
  Scheduler untouched = Scheduler::make(four(), settings::Settings{});
  live = four();
  live[2].items.push_back(9);
  untouched.sync(live);
  EXPECT_EQ(untouched.queues[2].items, (Ids{4, 9}));
  EXPECT_FALSE(untouched.edited());

  // A queue deleted outside keeps its copy.
  live.erase(live.begin() + 2);
  untouched.sync(live);
  ASSERT_EQ(untouched.queues.size(), 4u);
  EXPECT_EQ(untouched.queues[2].items, (Ids{4, 9}));

  // Two queues of one name: the later one's list is the first look.
  // Two queues of one name are told apart by their keys.
  std::vector<queue::Queue> twins{named("A", {1}), named("B"), named("A", {2})};
  for (std::size_t i = 0; i < twins.size(); ++i)
    twins[i].key = i + 1;
  Scheduler t = Scheduler::make(twins, settings::Settings{});
  twins[2].items = {2, 5};
  t.sync(twins);
  EXPECT_EQ(t.queues[0].items, (Ids{1}));
  EXPECT_EQ(t.queues[2].items, (Ids{2, 5}));
}

TEST(SchedulerTexts, NamesDatesAndTheWakeNote) {
  EXPECT_EQ(queue_name(5), "Queue # 5");
  struct Case {
    year_month_day from;
    int months;
    year_month_day to;
  };
  const Case cases[] = {
      {2025y / 1 / 31, 1, 2025y / 2 / 28},   {2024y / 1 / 31, 1, 2024y / 2 / 29},
      {2024y / 2 / 29, 12, 2025y / 2 / 28},  {2025y / 3 / 31, -1, 2025y / 2 / 28},
      {2025y / 1 / 15, -1, 2024y / 12 / 15}, {2025y / 12 / 1, 1, 2026y / 1 / 1},
  };
  for (const Case& c : cases)
    EXPECT_EQ(add_months(c.from, c.months), c.to);

  regional::set(
      regional::Regional{.custom = true, .order = regional::DateOrder::Ymd, .clock24 = true});
  const std::string note = wake_note(2026y / 12 / 28, 45296);
  EXPECT_NE(note.find("\u206612:34:56\u2069"), std::string::npos) << note;
  EXPECT_TRUE(note.starts_with("The computer will be woken on \u2066")) << note;
  regional::set(regional::Regional{});
}

}  // namespace
}  // namespace skerrydownloadmanager::scheduler

// The Scheduler window's working copy: forms made from queues and written back, the edited
// result, the Apply decision and the per-frame merge of the controller's changes.
#include <algorithm>

#include "kiln_i18n/fill.hpp"
#include "skerrydownloadmanager/clock/clock.hpp"
#include "skerrydownloadmanager/i18n/i18n.hpp"
#include "skerrydownloadmanager/i18n/numbers.hpp"
#include "skerrydownloadmanager/regional/regional.hpp"
#include "skerrydownloadmanager/scheduler/scheduler.hpp"

namespace skerrydownloadmanager::scheduler {
namespace {

using std::chrono::year_month_day;

// A form stores the turn-off kind as a position in this array, and apply_to reads it back the same
// way, so the order is part of the meaning of turn_off_choice.
constexpr std::array<queue::TurnOff, 3> kTurnOffKinds{
    queue::TurnOff::ShutDown, queue::TurnOff::Sleep, queue::TurnOff::Hibernate};

year_month_day today() {
  return clock::now().date;
}

// Returns a view into the argument, so the result is valid no longer than the text it was given.
std::string_view without_spaces(std::string_view text) {
  constexpr std::string_view kSpace = " \t\r\n\f\v";
  const auto first = text.find_first_not_of(kSpace);
  if (first == std::string_view::npos) return {};
  return text.substr(first, text.find_last_not_of(kSpace) - first + 1);
}

}  // namespace

// Accepts digits with at most one leading plus. Empty text, a lone "+", a minus sign, spaces and
// values above 4294967295 give nullopt, and callers put their own default in its place.
std::optional<std::uint32_t> parse_u32(std::string_view text) {
  if (text.starts_with('+')) text.remove_prefix(1);
  if (text.empty()) return std::nullopt;
  std::uint64_t v = 0;
  for (const char c : text) {
    if (c < '0' || c > '9') return std::nullopt;
    v = v * 10 + std::uint64_t(c - '0');
    // Tested after each digit, so the 64-bit value stays small enough that the next multiplication
    // cannot overflow, however long the text is.
    if (v > 0xFFFF'FFFFull) return std::nullopt;
  }
  return static_cast<std::uint32_t>(v);
}

std::string queue_name(std::size_t n) {
  return kiln_i18n::fill(i18n::t("Queue # {n}"), {{"n", i18n::integer(n)}});
}

// Counts months from year 0, so crossing a year needs no special case: December 2023 plus 1 is
// 2023 * 12 + 11 + 1 = 24288, which is month 1 of 2024. n may be negative.
year_month_day add_months(year_month_day date, int n) {
  const long index = long(int(date.year())) * 12 + long(unsigned(date.month())) - 1 + n;
  // Rounds down for negative indexes too: -1 gives year -1 and month 12, where plain division
  // would give year 0 and month 0.
  const long year = index >= 0 ? index / 12 : -((-index + 11) / 12);
  const auto month = unsigned(index - year * 12 + 1);
  unsigned day = unsigned(date.day());
  year_month_day out{std::chrono::year{int(year)}, std::chrono::month{month},
                     std::chrono::day{day}};
  // Shortens the day until the month has it: 31 January 2024 plus one month becomes 29 February.
  // The day > 1 test ends the loop if the date is invalid for another reason.
  while (!out.ok() && day > 1) {
    --day;
    out = year_month_day{out.year(), out.month(), std::chrono::day{day}};
  }
  return out;
}

// seconds counts from midnight: 27000 gives 7 hours, 450 % 60 = 30 minutes and 0 seconds. A slot
// that the translation lacks is skipped.
std::string wake_note(year_month_day date, std::uint32_t seconds) {
  const std::string time = regional::clock_time(seconds / 3600, seconds / 60 % 60, seconds % 60);
  const std::string day = regional::date_with(regional::current(), date);
  std::string text(i18n::t("The computer will be woken on {date} at {time}"));
  const auto put = [&](std::string_view slot, const std::string& value) {
    if (const auto at = text.find(slot); at != std::string::npos)
      text.replace(at, slot.size(), i18n::ltr(value));
  };
  put("{date}", day);
  put("{time}", time);
  return text;
}

// Turns optional settings into a switch plus a value. A missing setting gets its switch off and a
// ready value, such as 23:00 or 10 retries, to show once it is switched on.
Form Form::of(const queue::Queue& queue, year_month_day today) {
  const queue::Schedule& s = queue.schedule;
  Form f;
  f.start_on_startup = s.start_on_startup;
  f.start_at_on = s.start_at.has_value();
  f.start_time = s.start_at.value_or(queue::TimeOfDay{23, 0, 0});
  f.once = s.once.has_value();
  f.once_date = today;
  if (s.once) {
    const year_month_day d{std::chrono::year{s.once->year}, std::chrono::month{s.once->month},
                           std::chrono::day{s.once->day}};
    // The ranges are tested on the stored numbers because chrono keeps month and day in a byte: a
    // month of 257 might be held as 1 and pass ok(). An invalid date leaves today in place.
    if (s.once->month <= 12 && s.once->day <= 31 && d.ok()) f.once_date = d;
  }
  f.days = s.days;
  f.wake = s.wake;
  f.stop_at_on = s.stop_at.has_value();
  f.stop_time = s.stop_at.value_or(queue::TimeOfDay{7, 30, 0});
  f.retries_on = s.retries.has_value();
  f.retries_text = s.retries ? std::to_string(*s.retries) : "10";
  f.open_file_on = s.open_when_done.has_value();
  f.open_file_text = s.open_when_done.value_or("");
  f.hang_up = s.hang_up;
  f.exit_when_done = s.exit_when_done;
  f.turn_off_on = s.turn_off.has_value();
  f.turn_off_choice =
      s.turn_off
          ? std::size_t(std::ranges::find(kTurnOffKinds, *s.turn_off) - kTurnOffKinds.begin())
          : 0;
  f.force_close = s.force_close;
  f.files_at_once_text = std::to_string(queue.files_at_once);
  return f;
}

// Writes the form back over the schedule and files_at_once; name, key and items are not touched. A
// switch that is off clears its setting, so the form's ready values do not leak into the queue.
void Form::apply_to(queue::Queue& queue) const {
  queue::Schedule& s = queue.schedule;
  s.start_on_startup = start_on_startup;
  s.days = days;
  s.hang_up = hang_up;
  s.exit_when_done = exit_when_done;
  s.wake = wake;
  s.start_at = start_at_on ? std::optional(start_time) : std::nullopt;
  s.once = std::nullopt;
  // A one-time date needs a start time, so it is dropped when the start switch is off.
  if (start_at_on && once)
    s.once =
        queue::Date{int(once_date.year()), unsigned(once_date.month()), unsigned(once_date.day())};
  s.stop_at = stop_at_on ? std::optional(stop_time) : std::nullopt;
  s.retries = std::nullopt;
  // Empty or unreadable text counts as 10, and "0" is raised to 1.
  if (retries_on) s.retries = std::max<std::uint32_t>(parse_u32(retries_text).value_or(10), 1);
  s.open_when_done = std::nullopt;
  // A blank path counts as switched off, even with the switch on.
  if (const std::string_view path = without_spaces(open_file_text); open_file_on && !path.empty())
    s.open_when_done = std::string(path);
  s.turn_off = turn_off_on ? std::optional(kTurnOffKinds[std::min<std::size_t>(turn_off_choice, 2)])
                           : std::nullopt;
  s.force_close = turn_off_on && force_close;
  // Unreadable text gives 4, "0" gives 1 and "250" gives 99.
  queue.files_at_once = std::clamp<std::uint32_t>(parse_u32(files_at_once_text).value_or(4), 1, 99);
}

Scheduler Scheduler::make(const std::vector<queue::Queue>& live, const settings::Settings& s) {
  Scheduler w;
  const year_month_day now = today();
  for (const queue::Queue& from : live) {
    queue::Queue q = from;
    // Run state is cleared in the copy, so a queue starting or stopping does not look like an
    // edit.
    q.running = false;
    q.worked = false;
    w.forms.push_back(Form::of(q, now));
    w.seen_items[q.key] = q.items;
    w.held.push_back(q.key);
    w.queues.push_back(std::move(q));
  }
  w.limits_mb_text = std::to_string(s.limits_mb);
  w.limits_hours_text = std::to_string(s.limits_hours);
  w.limits = Limits{s.limits_mb, s.limits_hours, s.limits_on, s.limits_warn};
  // Must come last. The baseline is taken through state() rather than from live, so values that
  // the forms adjust, such as a clamped number, do not count as edits on opening.
  w.applied = w.state();
  return w;
}

// Builds the edited result on copies, leaving the working lists as they are. Unreadable limit
// texts fall back to 200 and 5, and 0 becomes 1.
std::pair<std::vector<queue::Queue>, Limits> Scheduler::state() const {
  std::pair<std::vector<queue::Queue>, Limits> out{queues, limits};
  for (std::size_t i = 0; i < std::min(out.first.size(), forms.size()); ++i)
    forms[i].apply_to(out.first[i]);
  out.second.limits_mb = std::max<std::uint32_t>(parse_u32(limits_mb_text).value_or(200), 1);
  out.second.limits_hours = std::max<std::uint32_t>(parse_u32(limits_hours_text).value_or(5), 1);
  return out;
}

void Scheduler::apply(std::vector<Action>& actions) {
  auto s = state();
  if (s == applied) return;
  Action::Apply out;
  out.limits = s.second;
  out.held = held;
  for (const queue::Queue& q : s.first) {
    std::optional<Origin> from;
    // Key 0 marks a queue made in this window, which goes out without an origin. For the others,
    // the origin carries the items last seen from the controller, not the edited ones, so both can
    // be compared.
    if (q.key != 0) {
      const auto seen = seen_items.find(q.key);
      from = Origin{q.key, seen != seen_items.end() ? seen->second : q.items};
    }
    out.queues.push_back(Edited{q, std::move(from)});
  }
  actions.push_back(Action{std::move(out)});
  // The baseline moves as soon as the action is queued, so a second call in the same frame, say
  // Apply and then Close, adds nothing.
  applied = std::move(s);
}

void Scheduler::new_queue() {
  // With four queues the suggestion is number 5. It may already be in use; the prompt checks that.
  name_prompt = queue_name(queues.size() + 1);
  files_view = {};
}

// Selects a queue and a page from outside. An index past the end goes to the last queue, so this
// does not reach the limits row.
void Scheduler::open_on(std::size_t index, std::size_t page) {
  if (queues.empty()) return;
  selected = std::min(index, queues.size() - 1);
  tab = page;
  tree.reveal = true;
  files_view = {};
}

// Three-way merge per queue: the items last seen, the window's own and the live ones, so changes
// made elsewhere join the edits made here.
void Scheduler::sync(const std::vector<queue::Queue>& live) {
  for (std::size_t i = 0; i < queues.size(); ++i) {
    queue::Queue& w = queues[i];
    if (w.key == 0) continue;  // made here and not applied yet
    const auto a = std::ranges::find(live, w.key, &queue::Queue::key);
    if (a == live.end()) continue;  // deleted elsewhere: the copy stays
    // Keeps an existing base. A key without one starts from the live items and so has nothing to
    // merge.
    const auto seen = seen_items.try_emplace(w.key, a->items).first;
    std::vector<std::uint64_t>& base = seen->second;
    if (base == a->items) continue;
    w.items = merge_items(base, w.items, a->items);
    // The baseline gets the same merge, so the controller's changes do not pass for edits. The key
    // test is needed because deleting a queue here shifts the indexes.
    if (i < applied.first.size() && applied.first[i].key == w.key)
      applied.first[i].items = merge_items(base, applied.first[i].items, a->items);
    // Comes after both merges, since they need the old base.
    base = a->items;
  }
}

// Gives new queues the keys the controller assigned. Entries are matched by position, so live must
// be in the order of the applied list; queues that already have a key are skipped.
void Scheduler::keys_given(const Action::Apply& apply, const std::vector<queue::Queue>& live) {
  for (std::size_t i = 0; i < apply.queues.size() && i < live.size(); ++i) {
    if (apply.queues[i].queue.key != 0 || i >= queues.size() || queues[i].key != 0) continue;
    const std::uint64_t key = live[i].key;
    queues[i].key = key;
    // The baseline needs the key too; otherwise the queue would differ from it and count as
    // edited.
    if (i < applied.first.size()) applied.first[i].key = key;
    seen_items[key] = live[i].items;
    held.push_back(key);
  }
}

}  // namespace skerrydownloadmanager::scheduler

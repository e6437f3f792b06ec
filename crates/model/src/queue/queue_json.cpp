/*
 * Writes a queue with its schedule as a JSON object and reads it back. Keys are matched through
 * tables whose positions equal the enum values, so the writer and the reader share one set of
 * names. Reading runs from the queue down to the schedule and its times, dates and turn-off
 * choice; the first step that returns false ends the whole read, and the reason stays with the
 * Reader.
 */
#include "queue/queue_json.hpp"

#include "kiln_json/fields.hpp"

namespace skerrydownloadmanager::queue {

namespace json = kiln_json;

namespace {

using json::Members;
using json::Reader;
using json::Writer;

// The order must match the names in kQueue: the position found for a key is cast to QK in
// read_queue, and the writer looks names up by the same value.
enum class QK : std::uint8_t { name, files_at_once, items, sync, schedule };
constexpr json::Keys<5> kQueue{{"name", "files_at_once", "items", "sync", "schedule"}};

// Runs parallel to kSchedule below. A new field needs a place at the same position in both, a
// larger key count here and in Members, and a case in read_schedule.
enum class SK : std::uint8_t {
  start_on_startup,
  start_at,
  days,
  stop_at,
  retries,
  once,
  open_when_done,
  hang_up,
  exit_when_done,
  turn_off,
  force_close,
  wake
};
constexpr json::Keys<12> kSchedule{{"start_on_startup", "start_at", "days", "stop_at", "retries",
                                    "once", "open_when_done", "hang_up", "exit_when_done",
                                    "turn_off", "force_close", "wake"}};

// The order hour, minute, second is the format: half past eight is [8,30,0], and read_time takes
// the numbers back by position.
void write_time(Writer& w, const TimeOfDay& t) {
  w.begin_array();
  w.u64(t.hour);
  w.u64(t.minute);
  w.u64(t.second);
  w.end_array();
}

void write_schedule(Writer& w, const Schedule& s) {
  w.begin_object();
  w.key(kSchedule[SK::start_on_startup]);
  w.boolean(s.start_on_startup);
  w.key(kSchedule[SK::start_at]);
  json::write_optional(w, s.start_at, write_time);
  w.key(kSchedule[SK::days]);
  w.begin_array();
  for (bool d : s.days)
    w.boolean(d);
  w.end_array();
  w.key(kSchedule[SK::stop_at]);
  json::write_optional(w, s.stop_at, write_time);
  w.key(kSchedule[SK::retries]);
  json::write_optional(w, s.retries, [](Writer& w, std::uint32_t n) { w.u64(n); });
  w.key(kSchedule[SK::once]);
  // A date is [year, month, day]. The year is signed, so it is written with i64 where the others
  // use u64.
  json::write_optional(w, s.once, [](Writer& w, const Date& d) {
    w.begin_array();
    w.i64(d.year);
    w.u64(d.month);
    w.u64(d.day);
    w.end_array();
  });
  w.key(kSchedule[SK::open_when_done]);
  json::write_optional(w, s.open_when_done, json::write_text);
  w.key(kSchedule[SK::hang_up]);
  w.boolean(s.hang_up);
  w.key(kSchedule[SK::exit_when_done]);
  w.boolean(s.exit_when_done);
  w.key(kSchedule[SK::turn_off]);
  json::write_optional(w, s.turn_off, [](Writer& w, TurnOff t) { w.string(to_string(t)); });
  w.key(kSchedule[SK::force_close]);
  w.boolean(s.force_close);
  w.key(kSchedule[SK::wake]);
  w.boolean(s.wake);
  w.end_object();
}

// Reads the wide number first and narrows it only after the check, so 256 is an error and doesn't
// wrap to 0.
bool read_u8(Reader& r, std::uint8_t& out) {
  std::uint64_t n = 0;
  if (!r.u64(n)) return false;
  if (n > 255) return r.fail("invalid value: integer `" + std::to_string(n) + "`, expected u8");
  out = static_cast<std::uint8_t>(n);
  return true;
}

// A fixed-length array: each element read in turn, then the end.
template <class Each>
bool read_tuple(Reader& r, std::size_t n, Each each) {
  if (!r.begin_array()) return false;
  for (std::size_t i = 0; i < n; ++i) {
    if (!r.next_element()) {
      // No next element means either the array ended early or the reader has failed. The ok() test
      // lets the length message through only in the first case, so an earlier error isn't
      // replaced. For a time, [8,30] stops at i = 2 with "invalid length 2, expected 3 elements".
      return r.ok() && r.fail("invalid length " + std::to_string(i) + ", expected " +
                              std::to_string(n) + " elements");
    }
    if (!each(i)) return false;
  }
  // A surplus element is refused too, so [8,30,0,0] is no time.
  if (r.next_element()) return r.fail("trailing elements, expected " + std::to_string(n));
  return r.ok();
}

bool read_time(Reader& r, TimeOfDay& t) {
  return read_tuple(r, 3, [&](std::size_t i) {
    return read_u8(r, i == 0 ? t.hour : i == 1 ? t.minute : t.second);
  });
}

bool read_date(Reader& r, Date& d) {
  return read_tuple(r, 3, [&](std::size_t i) {
    if (i == 0) {
      std::int64_t y = 0;
      if (!r.i64(y)) return false;
      // The range is checked before the cast, which would otherwise change a year that doesn't
      // fit.
      if (y < INT32_MIN || y > INT32_MAX) return r.fail("invalid value, expected i32");
      d.year = static_cast<std::int32_t>(y);
      return true;
    }
    return json::read_u32(r, i == 1 ? d.month : d.day);
  });
}

// Accepts two spellings of the same choice: "Sleep" and {"Sleep": null}. Both end in one name
// lookup, which is case-sensitive. The writer produces only the plain string.
bool read_turn_off(Reader& r, TurnOff& out) {
  std::string name;
  if (r.peek() == json::Kind::Object) {
    // The object form: the name as its only key, null as its value.
    r.begin_object();
    std::string_view key;
    if (!r.next_key(key)) return r.ok() && r.fail("invalid type: empty map, expected TurnOff");
    // Copied into a string, because key is handed to next_key again below while the name is still
    // needed for the messages and the lookup.
    name = key;
    if (!r.null()) return r.ok() && r.fail("invalid type, expected unit variant `" + name + "`");
    // This call also has to run to find the end of the object; a second key is an error.
    if (r.next_key(key)) return r.fail("invalid length, expected a map with a single key");
    if (!r.ok()) return false;
  } else if (!r.string(name)) {
    return false;
  }
  auto t = turn_off_named(name);
  if (!t) {
    return r.fail("unknown variant `" + name +
                  "`, expected one of `ShutDown`, `Sleep`, `Hibernate`");
  }
  out = *t;
  return true;
}

// Fills s in place and requires no key, so a field that is absent keeps the value s came in with.
// From read_queue that is the default of a new Queue.
bool read_schedule(Reader& r, Schedule& s) {
  if (!r.begin_object()) return false;
  Members<12> m(kSchedule);
  std::size_t k = 0;
  while (m.next(r, k)) {
    bool read = false;
    switch (static_cast<SK>(k)) {
      case SK::start_on_startup:
        read = r.boolean(s.start_on_startup);
        break;
      case SK::start_at:
        read = json::read_optional(r, s.start_at, read_time);
        break;
      case SK::days:
        // Exactly seven booleans are needed, stored in the order they are read; a shorter or
        // longer list fails the schedule.
        read = read_tuple(r, 7, [&](std::size_t i) { return r.boolean(s.days[i]); });
        break;
      case SK::stop_at:
        read = json::read_optional(r, s.stop_at, read_time);
        break;
      case SK::retries:
        read = json::read_optional(r, s.retries, json::read_u32);
        break;
      case SK::once:
        read = json::read_optional(r, s.once, read_date);
        break;
      case SK::open_when_done:
        read = json::read_optional(r, s.open_when_done, json::read_text);
        break;
      case SK::hang_up:
        read = r.boolean(s.hang_up);
        break;
      case SK::exit_when_done:
        read = r.boolean(s.exit_when_done);
        break;
      case SK::turn_off:
        read = json::read_optional(r, s.turn_off, read_turn_off);
        break;
      case SK::force_close:
        read = r.boolean(s.force_close);
        break;
      case SK::wake:
        read = r.boolean(s.wake);
        break;
    }
    if (!read) return false;
  }
  // The loop also ends when the reader fails, so the result comes from ok() and not from having
  // left the loop.
  return r.ok();
}

}  // namespace

void write_queue(Writer& w, const Queue& q) {
  w.begin_object();
  w.key(kQueue[QK::name]);
  w.string(q.name);
  w.key(kQueue[QK::files_at_once]);
  w.u64(q.files_at_once);
  w.key(kQueue[QK::items]);
  w.begin_array();
  for (auto id : q.items)
    w.u64(id);
  w.end_array();
  w.key(kQueue[QK::sync]);
  w.boolean(q.sync);
  w.key(kQueue[QK::schedule]);
  write_schedule(w, q.schedule);
  w.end_object();
}

bool read_queue(Reader& r, Queue& out) {
  // Starts from defaults, so nothing of the caller's old queue survives. After a failed read, out
  // may be partly filled and shouldn't be used.
  out = Queue{};
  if (!r.begin_object()) return false;
  Members<5> m(kQueue);
  std::size_t k = 0;
  while (m.next(r, k)) {
    bool read = false;
    switch (static_cast<QK>(k)) {
      case QK::name:
        read = r.string(out.name);
        break;
      case QK::files_at_once:
        read = json::read_u32(r, out.files_at_once);
        break;
      case QK::items:
        read = r.begin_array();
        while (read && r.next_element()) {
          std::uint64_t id = 0;
          read = r.u64(id);
          out.items.push_back(id);
        }
        // Tells a list that ended properly from one cut off by a reader error. An empty list is
        // fine.
        read = read && r.ok();
        break;
      case QK::sync:
        read = r.boolean(out.sync);
        break;
      case QK::schedule:
        read = read_schedule(r, out.schedule);
        break;
    }
    if (!read) return false;
  }
  // The schedule is left out of the required keys: a queue without one is read with the default
  // schedule, while a missing name, files_at_once, items or sync fails.
  return m.require(r, std::array{QK::name, QK::files_at_once, QK::items, QK::sync});
}

}  // namespace skerrydownloadmanager::queue

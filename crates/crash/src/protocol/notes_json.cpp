/*
 * Turns the four kinds of crash note into compact JSON text and back, driven by one table of
 * members for each kind. Reading parses the payload, lets each member found fill its field of a
 * default-made record, then checks that the required ones were seen. Writing walks the same table
 * and dumps the resulting object. As both directions share a table, a key or type changed there
 * changes for reader and writer together. A freeze nests a second record, read and written through
 * its own table by the same functions.
 */
#include <array>
#include <bitset>
#include <cmath>

#include <nlohmann/json.hpp>

#include "jvr_crash/protocol/notes.hpp"
#include "kiln_json/json_read.hpp"

namespace jvr_crash::protocol {
namespace {

using kiln_json::Value;
using Out = nlohmann::ordered_json;
using Done = std::expected<void, std::string>;

// One member of a note: its key, whether a note without it is unreadable, and how it is read
// and written. The table's order is the order written and the order of the array form.
template <class R>
struct Member {
  std::string_view key;
  bool required;
  // A bare function pointer, so a lambda put here can't capture anything.
  Done (*read)(const Value&, R&);
  // Gets a slot that already exists as null: a writer that leaves it alone puts `null` in the
  // note, it doesn't drop the key.
  void (*write)(Out&, const R&);
};

// Joins a conversion to a field: success moves the value in, failure passes the message on and
// leaves the field as it was.
template <class T>
Done into(std::expected<T, std::string> value, T& out) {
  if (!value) return std::unexpected(std::move(value.error()));
  out = std::move(*value);
  return {};
}

// Fills a record from the members present and fails with the first message met. The record is
// returned only when complete, so a caller never sees one half read.
template <class R, std::size_t N>
std::expected<R, std::string> read_record(const Value& v, const std::array<Member<R>, N>& members) {
  const kiln_json::Keys<N> keys = kiln_json::keys_of(members);
  R record{};
  // Presence is tracked apart from the record, because a field's default can't be told from the
  // same value written in the note.
  std::bitset<N> seen;
  auto read = kiln_json::read_members(v, keys, {}, [&](std::size_t i, const Value& value) {
    seen.set(i);
    return members[i].read(value, record);
  });
  if (!read) return std::unexpected(std::move(read.error()));
  // The first missing required member in table order is the one named: a busy record holding just
  // `wall_ms` fails with "missing field `cpu_ms`". A missing optional member keeps its default.
  for (std::size_t i = 0; i < N; ++i) {
    if (members[i].required && !seen.test(i)) {
      return std::unexpected("missing field `" + std::string(members[i].key) + "`");
    }
  }
  return record;
}

// The parsed document stays in `v` while the members are read from it; a parse error goes back to
// the caller unchanged.
template <class R, std::size_t N>
std::expected<R, std::string> read_payload(std::string_view payload,
                                           const std::array<Member<R>, N>& members) {
  auto v = kiln_json::parse(payload);
  if (!v) return std::unexpected(std::move(v.error()));
  return read_record(*v, members);
}

// Indexing with a new key inserts a null member at the end, and the ordered object keeps that
// order, so the output follows the table.
template <class R, std::size_t N>
Out tree(const R& record, const std::array<Member<R>, N>& members) {
  Out out = Out::object();
  for (const auto& m : members)
    m.write(out[std::string(m.key)], record);
  return out;
}

// An indent of -1 keeps the note on one line. The library's default error handler would throw on
// bad UTF-8 instead of replacing it.
std::string compact(const Out& out) {
  // A path that is not valid UTF-8 still makes a note: its bad bytes become U+FFFD.
  return out.dump(-1, ' ', false, Out::error_handler_t::replace);
}

// Recovers the record type from a pointer to member, so that a table row names just the field and
// its conversion.
template <class>
struct MemberOf;
template <class R, class T>
struct MemberOf<T R::*> {
  using Record = R;
};

// A member read by one of the strict conversions and written as it is.
template <auto field, auto convert>
Member<typename MemberOf<decltype(field)>::Record> plain(std::string_view key, bool required) {
  using R = typename MemberOf<decltype(field)>::Record;
  // Field and conversion are template arguments and not captures, which is what lets both lambdas
  // become plain function pointers.
  return {key, required, [](const Value& v, R& r) { return into(convert(v), r.*field); },
          [](Out& o, const R& r) { o = r.*field; }};
}

// Row order matters to the array form: a row put in the middle shifts the position of those after
// it. A note without `renderer` still reads.
const std::array<Member<Session>, 12> kSessionMembers{{
    plain<&Session::version, kiln_json::as_text>("version", true),
    plain<&Session::commit, kiln_json::as_text>("commit", true),
    plain<&Session::install, kiln_json::as_text>("install", true),
    plain<&Session::os, kiln_json::as_text>("os", true),
    plain<&Session::os_version, kiln_json::as_text>("os_version", true),
    plain<&Session::arch, kiln_json::as_text>("arch", true),
    plain<&Session::language, kiln_json::as_text>("language", true),
    plain<&Session::dark, kiln_json::as_bool>("dark", true),
    plain<&Session::pid, kiln_json::as_u32>("pid", true),
    plain<&Session::exe, kiln_json::as_text>("exe", true),
    plain<&Session::started, kiln_json::as_i64>("started", true),
    plain<&Session::renderer, kiln_json::as_text>("renderer", false),
}};

const std::array<Member<Panic>, 4> kPanicMembers{{
    plain<&Panic::message, kiln_json::as_text>("message", true),
    plain<&Panic::location, kiln_json::as_text>("location", true),
    plain<&Panic::thread, kiln_json::as_text>("thread", true),
    plain<&Panic::backtrace, kiln_json::as_text>("backtrace", true),
}};

const std::array<Member<Busy>, 3> kBusyMembers{{
    plain<&Busy::wall_ms, kiln_json::as_u64>("wall_ms", true),
    plain<&Busy::cpu_ms, kiln_json::as_u64>("cpu_ms", true),
    {"faults", false,
     [](const Value& v, Busy& r) -> Done {
       // Null means no count, the same as leaving the key out; it is the counterpart of the writer
       // below, which leaves null when there is none.
       if (v.is_null()) {
         r.faults.reset();
         return {};
       }
       auto faults = kiln_json::as_u64(v);
       if (!faults) return std::unexpected(std::move(faults.error()));
       r.faults = *faults;
       return {};
     },
     [](Out& o, const Busy& r) {
       if (r.faults) o = *r.faults;
     }},
}};

const std::array<Member<Freeze>, 5> kFreezeMembers{{
    plain<&Freeze::ui_thread, kiln_json::as_u32>("ui_thread", true),
    plain<&Freeze::main, kiln_json::as_bool>("main", false),
    plain<&Freeze::seconds, kiln_json::as_u64>("seconds", true),
    {"busy", false,
     [](const Value& v, Freeze& r) -> Done {
       // Cleared first, so that null ends with no busy record. A malformed nested record fails the
       // whole freeze note.
       r.busy.reset();
       if (v.is_null()) return {};
       auto busy = read_record(v, kBusyMembers);
       if (!busy) return std::unexpected(std::move(busy.error()));
       r.busy = std::move(*busy);
       return {};
     },
     [](Out& o, const Freeze& r) {
       if (r.busy) o = tree(*r.busy, kBusyMembers);
     }},
    plain<&Freeze::step, kiln_json::as_text>("step", false),
}};

const std::array<Member<AppState>, 5> kAppStateMembers{{
    plain<&AppState::downloads, kiln_json::as_u64>("downloads", true),
    plain<&AppState::running, kiln_json::as_u64>("running", true),
    plain<&AppState::queues, kiln_json::as_u64>("queues", true),
    {"windows", true,
     [](const Value& v, AppState& r) -> Done {
       // A lone string is refused here and not taken as a list of one window.
       if (!v.is_array()) {
         return std::unexpected("invalid type: " + kiln_json::describe(v) +
                                ", expected a sequence");
       }
       r.windows.clear();
       // An empty array is valid and means no windows; one name that isn't text fails the note.
       for (const Value& name : v) {
         auto text = kiln_json::as_text(name);
         if (!text) return std::unexpected(std::move(text.error()));
         r.windows.push_back(std::move(*text));
       }
       return {};
     },
     [](Out& o, const AppState& r) { o = r.windows; }},
    {"scale", true,
     [](const Value& v, AppState& r) -> Done {
       auto number = kiln_json::as_number(v);
       if (!number) return std::unexpected(std::move(number.error()));
       // The finite check has to follow the narrowing: 1e39 is finite as a double but becomes
       // infinity as a float, whose largest value is about 3.4e38.
       const auto scale = static_cast<float>(*number);
       if (!std::isfinite(scale))
         return std::unexpected(std::string("invalid value: f32 overflow"));
       r.scale = scale;
       return {};
     },
     [](Out& o, const AppState& r) {
       // JSON has no number for NaN or infinity, so such a scale leaves its slot null.
       if (std::isfinite(r.scale)) o = r.scale;
     }},
}};

}  // namespace

std::string write(const Session& note) {
  return compact(tree(note, kSessionMembers));
}
std::string write(const Panic& note) {
  return compact(tree(note, kPanicMembers));
}
std::string write(const Freeze& note) {
  return compact(tree(note, kFreezeMembers));
}
std::string write(const AppState& note) {
  return compact(tree(note, kAppStateMembers));
}

std::expected<Session, std::string> read_session(std::string_view payload) {
  return read_payload(payload, kSessionMembers);
}
std::expected<Panic, std::string> read_panic(std::string_view payload) {
  return read_payload(payload, kPanicMembers);
}
std::expected<Freeze, std::string> read_freeze(std::string_view payload) {
  return read_payload(payload, kFreezeMembers);
}
std::expected<AppState, std::string> read_app_state(std::string_view payload) {
  return read_payload(payload, kAppStateMembers);
}

}  // namespace jvr_crash::protocol

/*
 * Turns a ResumeState into JSON text and back with one table of members for both ways. encode
 * walks kState through write_record; decode parses the text, lets as_record bring it to an object,
 * and walks the same table through read_record. Problems gather in the ObjectReader while the read
 * functions hand back filler values, so a value counts only after ok() has been checked. Moving a
 * row changes the written order and the meaning of array-form records alike.
 */
#include "state_json.hpp"

#include <array>
#include <filesystem>
#include <span>
#include <type_traits>
#include <utility>

#include <nlohmann/json.hpp>

#include "kiln_json/json_read.hpp"
#include "kiln_text/hex.hpp"

namespace jvr_engine::state {
namespace {

using kiln_json::ObjectReader;
using kiln_json::Value;
using Ordered = nlohmann::ordered_json;

// The position is the numeric value of verify::Algo: write_hash indexes by it and read_hash casts
// the index back. The order must follow the enum.
constexpr std::array<std::string_view, 5> kAlgoNames = {"Crc32", "Md5", "Sha1", "Sha256", "Sha512"};

// An absent text is written as null, so its key is still there.
Ordered opt(const std::optional<std::string>& text) {
  return text ? Ordered(*text) : Ordered(nullptr);
}

// A record may also come as an array of its members in declaration order; it is then read
// like the object with those keys, built in `built`. An object is read where it lies.
std::expected<const Value*, std::string> as_record(const Value& v,
                                                   std::span<const std::string_view> keys,
                                                   std::string_view what, Value& built) {
  // The pointer leads into `v` or into `built`, so both must outlive its use.
  if (v.is_object()) return &v;
  if (!v.is_array()) {
    return std::unexpected("invalid type: " + kiln_json::describe(v) + ", expected " +
                           std::string(what));
  }
  // Only a longer array is refused here. A shorter one leaves its last keys out: `[5, 7]` as a
  // segment gives `start` 5, `cursor` 7 and no `end`, and the reader of `end` deals with that.
  if (v.size() > keys.size()) {
    return std::unexpected("invalid length " + std::to_string(v.size()) + ", expected " +
                           std::string(what) + " with " + std::to_string(keys.size()) +
                           " elements");
  }
  built = Value::object();
  for (std::size_t i = 0; i < v.size(); ++i)
    built[std::string(keys[i])] = v[i];
  return &built;
}

// Reads the member `key` of `outer` as a nested record; missing gives none.
template <class T, class Read>
std::optional<T> nested(ObjectReader& outer, std::string_view key,
                        std::span<const std::string_view> keys, std::string_view what, Read read) {
  // After an earlier failure nothing more is read. None can therefore mean missing or failed, and
  // `outer` tells which.
  if (!outer.ok()) return std::nullopt;
  const Value* v = outer.find(key);
  if (v == nullptr) return std::nullopt;
  Value built;
  auto record = as_record(*v, keys, what, built);
  if (!record) {
    outer.fail(record.error() + " for field `" + std::string(key) + "`");
    return std::nullopt;
  }
  // The nested record has a reader of its own, so its error can be passed to `outer` with the name
  // of the field around it.
  ObjectReader inner(**record);
  T value = read(inner);
  if (!inner.ok()) {
    outer.fail(inner.error() + " in field `" + std::string(key) + "`");
    return std::nullopt;
  }
  return value;
}

// On failure the reader carries the error and an empty Url is returned as filler.
url::Url read_url(ObjectReader& r, std::string_view key) {
  std::string text = r.text(key);
  if (!r.ok()) return url::Url();
  auto parsed = url::Url::parse(text);
  if (!parsed) {
    r.fail(url::message(parsed.error()) + " for field `" + std::string(key) + "`");
    return url::Url();
  }
  return *parsed;
}

// One member of a record: its key, how it is written (none: read only, a key of older files)
// and how it is read. A record's table is the order of its written keys and of its array form.
template <class T>
struct Member {
  std::string_view key;
  // A writer may leave its key out of the document, as the one for flags does when the flag is
  // false.
  void (*write)(const T&, Ordered&, std::string_view key);
  void (*read)(ObjectReader&, std::string_view key, T&);
};

template <class T, std::size_t N>
Ordered write_record(const T& value, const std::array<Member<T>, N>& members) {
  Ordered doc = Ordered::object();
  for (const auto& m : members)
    if (m.write != nullptr) m.write(value, doc, m.key);
  return doc;
}

// Each row is read even after one has failed, so the readers must bear a failed ObjectReader, and
// the caller must check it before using the value.
template <class T, std::size_t N>
T read_record(ObjectReader& r, const std::array<Member<T>, N>& members) {
  T value{};
  for (const auto& m : members)
    m.read(r, m.key, value);
  return value;
}

template <class>
struct MemberOf;
// Splits a pointer to member into its record and its value type, so that `plain<&S::url>` can work
// out both from the field alone.
template <class C, class V>
struct MemberOf<V C::*> {
  using Record = C;
  using Value = V;
};

// A member whose type says how it is written and read. A flag is written only when set.
template <auto Field>
constexpr Member<typename MemberOf<decltype(Field)>::Record> plain(std::string_view key) {
  using R = typename MemberOf<decltype(Field)>::Record;
  using V = typename MemberOf<decltype(Field)>::Value;
  // Field is a template argument, so the lambdas capture nothing. That lets them convert to the
  // plain function pointers of Member and keeps the tables constexpr.
  return {key,
          [](const R& record, Ordered& doc, std::string_view k) {
            const V& v = record.*Field;
            if constexpr (std::is_same_v<V, std::optional<std::string>>) {
              doc[k] = opt(v);
            } else if constexpr (std::is_same_v<V, bool>) {
              if (v) doc[k] = true;
            } else if constexpr (std::is_same_v<V, url::Url>) {
              doc[k] = v.str();
            } else if constexpr (std::is_same_v<V, std::filesystem::path>) {
              doc[k] = v.string();
            } else {
              doc[k] = v;
            }
          },
          [](ObjectReader& r, std::string_view k, R& record) {
            V& v = record.*Field;
            if constexpr (std::is_same_v<V, std::optional<std::string>>) {
              v = r.opt_text(k);
            } else if constexpr (std::is_same_v<V, bool>) {
              // The counterpart of leaving out a false flag: a missing key reads as false.
              v = r.boolean_or(k, false);
            } else if constexpr (std::is_same_v<V, url::Url>) {
              v = read_url(r, k);
            } else if constexpr (std::is_same_v<V, std::filesystem::path>) {
              v = r.text(k);
            } else if constexpr (std::is_same_v<V, std::uint32_t>) {
              v = r.u32(k);
            } else {
              // A field of a type without a branch above stops the build here instead of being
              // read as a number.
              static_assert(std::is_same_v<V, std::uint64_t>);
              v = r.u64(k);
            }
          }};
}

// Read only: a key that older files have and this program no longer writes.
template <auto Field>
constexpr auto legacy(std::string_view key) {
  // Only the writer goes; the row keeps its place in the array form. `validator` is seventh in
  // kState, and removing it would shift `segments` and all that follow.
  auto m = plain<Field>(key);
  m.write = nullptr;
  return m;
}

constexpr std::array<Member<Validators>, 3> kValidators = {
    plain<&Validators::etag>("etag"),
    plain<&Validators::etag_host>("etag_host"),
    plain<&Validators::last_modified>("last_modified"),
};

using planner::SavedSegment;
constexpr std::array<Member<SavedSegment>, 3> kSegment = {
    plain<&SavedSegment::start>("start"),
    plain<&SavedSegment::cursor>("cursor"),
    plain<&SavedSegment::end>("end"),
};

// The hash's members are checked together once both are read, so they have keys, not a table.
constexpr std::string_view kAlgo = "algo";
constexpr std::string_view kValue = "value";
constexpr std::array<std::string_view, 2> kHashKeys = {kAlgo, kValue};

// The keys are the ones read_hash asks for, and the value goes out as hexadecimal digits, which it
// turns back into bytes.
Ordered write_hash(const verify::Hash& h) {
  Ordered doc = Ordered::object();
  doc[kAlgo] = kAlgoNames[static_cast<std::size_t>(h.algo)];
  doc[kValue] = kiln_text::hex_from_bytes(h.value);
  return doc;
}

verify::Hash read_hash(ObjectReader& r) {
  verify::Hash h;
  std::string algo = r.text(kAlgo);
  std::string value = r.text(kValue);
  // Both texts must have been read before either is judged; a filler string would otherwise be
  // reported as an unknown algorithm.
  if (!r.ok()) return h;
  std::size_t i = 0;
  // Names match exactly, so `sha256` is refused while `Sha256` is found at index 3.
  while (i < kAlgoNames.size() && kAlgoNames[i] != algo)
    ++i;
  if (i == kAlgoNames.size()) {
    r.fail("unknown variant `" + algo +
           "`, expected one of `Crc32`, `Md5`, `Sha1`, `Sha256`, `Sha512` for field `" +
           std::string(kAlgo) + "`");
    return h;
  }
  h.algo = static_cast<verify::Algo>(i);
  auto bytes = kiln_text::bytes_from_hex(value);
  if (!bytes) {
    r.fail("invalid value: string \"" + value +
           "\", expected hexadecimal digits of even length for field `" + std::string(kValue) +
           "`");
    return h;
  }
  h.value = std::move(*bytes);
  return h;
}

// On failure the segments read so far are returned, so the list is complete only if `r` is still
// ok.
std::vector<SavedSegment> read_segments(ObjectReader& r, std::string_view key) {
  std::vector<SavedSegment> out;
  if (!r.ok()) return out;
  const Value* list = r.find(key);
  auto field = [&] { return "field `" + std::string(key) + "`"; };
  // Unlike the validators, the segments must be there; an empty list will do.
  if (list == nullptr) {
    r.fail("missing " + field());
    return out;
  }
  if (!list->is_array()) {
    r.fail("invalid type: " + kiln_json::describe(*list) + ", expected a sequence for " + field());
    return out;
  }
  // Checked before the reserve below, so an overlong list costs no further memory.
  if (list->size() > planner::kMaxSegments) {
    r.fail("more than " + std::to_string(planner::kMaxSegments) + " segments in " + field());
    return out;
  }
  static constexpr auto kSegmentKeys = kiln_json::keys_of(kSegment);
  out.reserve(list->size());
  for (std::size_t i = 0; i < list->size(); ++i) {
    // The index counts from zero and points to the bad entry in the error message.
    auto where = [&] { return " in segment " + std::to_string(i) + " of " + field(); };
    Value built;
    auto record = as_record((*list)[i], kSegmentKeys, "struct SavedSegment", built);
    if (!record) {
      r.fail(record.error() + where());
      return out;
    }
    ObjectReader s(**record);
    SavedSegment seg = read_record(s, kSegment);
    if (!s.ok()) {
      r.fail(s.error() + where());
      return out;
    }
    out.push_back(seg);
  }
  return out;
}

using S = ResumeState;
// The array's size is part of its type, so a new row needs the count raised too. A row put
// anywhere but at the end shifts the later members of the array form.
constexpr std::array<Member<S>, 14> kState = {
    plain<&S::version>("version"),
    plain<&S::url>("url"),
    plain<&S::final_url>("final_url"),
    plain<&S::dest>("dest"),
    plain<&S::size>("size"),
    Member<S>{
        "validators",
        [](const S& s, Ordered& doc, std::string_view k) {
          doc[k] = write_record(s.validators, kValidators);
        },
        [](ObjectReader& r, std::string_view k, S& s) {
          static constexpr auto kKeys = kiln_json::keys_of(kValidators);
          auto read = [](ObjectReader& in) { return read_record(in, kValidators); };
          // Missing validators are no error and become empty ones. If reading them failed, `r`
          // keeps the error and decode discards the whole state.
          s.validators =
              nested<Validators>(r, k, kKeys, "struct Validators", read).value_or(Validators{});
        }},
    legacy<&S::validator>("validator"),
    Member<S>{"segments",
              [](const S& s, Ordered& doc, std::string_view k) {
                Ordered list = Ordered::array();
                for (const auto& seg : s.segments)
                  list.push_back(write_record(seg, kSegment));
                doc[k] = std::move(list);
              },
              [](ObjectReader& r, std::string_view k, S& s) { s.segments = read_segments(r, k); }},
    plain<&S::content_type>("content_type"),
    Member<S>{"checksum",
              [](const S& s, Ordered& doc, std::string_view k) {
                doc[k] = s.checksum ? write_hash(*s.checksum) : Ordered(nullptr);
              },
              [](ObjectReader& r, std::string_view k, S& s) {
                // Null and a missing key both mean no checksum. Null has to be caught here, since
                // as_record takes only objects and arrays and would refuse it.
                if (const Value* c = r.find(k); c != nullptr && !c->is_null()) {
                  s.checksum = nested<verify::Hash>(r, k, kHashKeys, "struct Hash", read_hash);
                }
              }},
    plain<&S::asked_as_jvr>("asked_as_jvr"),
    plain<&S::final_get>("final_get"),
    plain<&S::browser_like>("browser_like"),
    Member<S>{"login",
              [](const S& s, Ordered& doc, std::string_view k) {
                // Without a login the key is left out altogether, not written as null.
                if (s.login) doc[k] = *s.login;
              },
              [](ObjectReader& r, std::string_view k, S& s) { s.login = r.opt_text(k); }},
};

}  // namespace

std::string encode(const ResumeState& state) {
  // Strings that aren't valid UTF-8 get replacement characters; with the library's default handler
  // dump would throw instead.
  return write_record(state, kState).dump(2, ' ', false, Ordered::error_handler_t::replace);
}

std::expected<ResumeState, std::string> decode(std::string_view text) {
  auto parsed = kiln_json::parse(text);
  if (!parsed) return std::unexpected(parsed.error());
  static constexpr auto kStateKeys = kiln_json::keys_of(kState);
  Value built;
  auto record = as_record(*parsed, kStateKeys, "struct ResumeState", built);
  if (!record) return std::unexpected(record.error());

  ObjectReader r(**record);
  ResumeState s = read_record(r, kState);
  // Must come before the migration, which would otherwise work on filler values.
  if (!r.ok()) return std::unexpected(r.error());

  // Runs only once the whole record is read, as it needs `final_url` too. The exchange empties the
  // old `validator`, so a decoded state holds it only in what migrate makes of it.
  s.validators.migrate(std::exchange(s.validator, std::nullopt), s.final_url);
  return s;
}

}  // namespace jvr_engine::state

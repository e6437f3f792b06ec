/*
 * Converts records to and from JSON through tables of Field entries, each binding a key to a
 * member and its codec. Reading starts from a record the caller supplies and overwrites the
 * members whose keys are present; writing walks the same table in order. Codecs nest, so a list of
 * pairs needs no code of its own. Failures travel back as text in Read, and read_record adds the
 * key at each level.
 */
#pragma once
// Small typed JSON codecs and member tables: a record is described once, as a list of fields
// (key, member, codec), and that list reads, writes and names it.

#include <array>
#include <concepts>
#include <cstddef>
#include <cstdint>
#include <expected>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "kiln_json/json_read.hpp"

namespace skerrydownloadmanager::settings::codec {

using Value = nlohmann::json;
using Out = nlohmann::ordered_json;
// Either the value or a complete error text; a codec passes an inner error on unchanged, and
// read_record adds the key.
template <class T>
using Read = std::expected<T, std::string>;

std::unexpected<std::string> invalid_type(const Value& v, std::string_view expected);
std::unexpected<std::string> invalid_length(std::size_t n, std::string_view expected);
std::unexpected<std::string> unknown_variant(std::string_view name,
                                             std::span<const std::string_view> names);
// The error of a member: "... for field `key`", or "... in `key`" below a nested field.
std::string within(std::string error, std::string_view key);

// Codec<T>: static Read<T> read(const Value&) and static Out write(const T&).
template <class T>
struct Codec;

template <>
struct Codec<bool> {
  static Read<bool> read(const Value& v) { return kiln_json::as_bool(v); }
  static Out write(bool b) { return b; }
};

template <>
struct Codec<std::string> {
  static Read<std::string> read(const Value& v) { return kiln_json::as_text(v); }
  static Out write(const std::string& s) { return s; }
};

template <class T>
requires std::integral<T> &&(!std::same_as<T, bool>)struct Codec<T> {
  static Read<T> read(const Value& v) {
    namespace j = kiln_json;
    // One branch is compiled for each type, and the chosen reader matches the member's width.
    // These six types are the ones handled; a member of another integer type needs its own branch.
    if constexpr (std::same_as<T, std::uint8_t>) return j::as_u8(v);
    if constexpr (std::same_as<T, std::uint16_t>) return j::as_u16(v);
    if constexpr (std::same_as<T, std::uint32_t>) return j::as_u32(v);
    if constexpr (std::same_as<T, std::uint64_t>) return j::as_u64(v);
    if constexpr (std::same_as<T, std::int32_t>) return j::as_i32(v);
    if constexpr (std::same_as<T, std::int64_t>) return j::as_i64(v);
  }
  static Out write(T n) { return n; }
};

// null is the unset state.
template <class T>
struct Codec<std::optional<T>> {
  static Read<std::optional<T>> read(const Value& v) {
    // An explicit null resets the member to unset, whereas a key that is absent never gets here
    // and leaves the starting value in place.
    if (v.is_null()) return std::optional<T>();
    auto x = Codec<T>::read(v);
    if (!x) return std::unexpected(std::move(x.error()));
    return std::optional<T>(std::move(*x));
  }
  static Out write(const std::optional<T>& o) { return o ? Codec<T>::write(*o) : Out(nullptr); }
};

// The element codec is a separate parameter, so a list can store its elements in another form than
// their type's usual one. The vector codec below is the plain case.
template <class T, class C = Codec<T>>
struct ListOf {
  static Read<std::vector<T>> read(const Value& v) {
    if (!v.is_array()) return invalid_type(v, "a sequence");
    std::vector<T> out;
    out.reserve(v.size());
    for (const auto& e : v) {
      auto x = C::read(e);
      // One bad element fails the whole list; no shortened list is returned.
      if (!x) return std::unexpected(std::move(x.error()));
      out.push_back(std::move(*x));
    }
    return out;
  }
  static Out write(const std::vector<T>& list) {
    Out out = Out::array();
    for (const auto& e : list)
      out.push_back(C::write(e));
    return out;
  }
};

template <class T>
struct Codec<std::vector<T>> : ListOf<T> {};

// A fixed array: exactly N elements.
template <class T, std::size_t N>
struct Codec<std::array<T, N>> {
  static Read<std::array<T, N>> read(const Value& v) {
    // Built once for each array type, since the length is part of the text: four elements give "an
    // array of length 4".
    static const std::string expected = "an array of length " + std::to_string(N);
    if (!v.is_array()) return invalid_type(v, expected);
    // Neither a short nor a long array is accepted, so positions can't shift and no element is
    // left at its default unnoticed.
    if (v.size() != N) return invalid_length(v.size(), expected);
    std::array<T, N> out{};
    for (std::size_t i = 0; i < N; ++i) {
      auto x = Codec<T>::read(v[i]);
      if (!x) return std::unexpected(std::move(x.error()));
      out[i] = std::move(*x);
    }
    return out;
  }
  static Out write(const std::array<T, N>& a) {
    Out out = Out::array();
    for (const auto& e : a)
      out.push_back(Codec<T>::write(e));
    return out;
  }
};

// A pair: a two-element array.
template <class A, class B>
struct Codec<std::pair<A, B>> {
  static Read<std::pair<A, B>> read(const Value& v) {
    constexpr std::string_view kExpected = "a tuple of size 2";
    if (!v.is_array()) return invalid_type(v, kExpected);
    if (v.size() != 2) return invalid_length(v.size(), kExpected);
    auto a = Codec<A>::read(v[0]);
    if (!a) return std::unexpected(std::move(a.error()));
    auto b = Codec<B>::read(v[1]);
    if (!b) return std::unexpected(std::move(b.error()));
    return std::pair<A, B>(std::move(*a), std::move(*b));
  }
  static Out write(const std::pair<A, B>& p) {
    // The array is asked for by name because the JSON library's plain brace form makes an object
    // when each element is itself a two-item array starting with text.
    return Out::array({Codec<A>::write(p.first), Codec<B>::write(p.second)});
  }
};

// An enum written as one of its names, in value order. Names<E> gives `what` (for errors) and
// `names`; `unit_objects` also accepts {"name": null}.
template <class E>
struct Names;

// The position in Names<E>::names is the enum's value, so the values must run from 0 without gaps
// and in the same order as the names. Swapping two names would change what stored text means.
template <class E>
requires std::is_enum_v<E>
struct Codec<E> {
  static Read<E> read(const Value& v) {
    const Value* name = &v;
    if constexpr (Names<E>::unit_objects) {
      // Only an object with exactly one member, whose value is null, counts as a name. Anything
      // else falls through to the string test and fails there as a wrong type.
      if (v.is_object() && v.size() == 1 && v.begin().value().is_null()) name = nullptr;
    }
    std::string text;
    if (name == nullptr) {
      text = v.begin().key();
    } else if (v.is_string()) {
      text = v.get<std::string>();
    } else {
      return invalid_type(v, Names<E>::what);
    }
    const auto& names = Names<E>::names;
    for (std::size_t i = 0; i < names.size(); ++i)
      if (names[i] == text) return static_cast<E>(i);
    return unknown_variant(text, names);
  }
  // The value indexes the name table without a range check, so it must be one of the named ones.
  static Out write(E e) { return std::string(Names<E>::names[static_cast<std::size_t>(e)]); }
};

// ---- Member tables.

enum class Omit : std::uint8_t {
  Never,      // always written
  WhenEmpty,  // left out when unset (optional) or false (switch)
  Always,     // read only
};

// One row of a record's table. The operations are plain function pointers rather than objects with
// state, which lets a whole table be a compile-time constant.
template <class R>
struct Field {
  std::string_view key;
  std::string (*read)(R&, const Value&);  // empty on success, else the error
  Out (*write)(const R&);
  bool (*empty)(const R&);
  Omit omit = Omit::Never;
  bool required = false;
};

template <class M>
struct MemberOf;
// Takes a member pointer apart into its record and its value type, so field() needs only the
// member itself.
template <class R, class T>
struct MemberOf<T R::*> {
  using Record = R;
  using Type = T;
};

template <class T>
struct IsOptional : std::false_type {};
template <class T>
struct IsOptional<std::optional<T>> : std::true_type {};

// Only a false switch and an unset optional count as empty. Text, numbers and lists do not, so
// with WhenEmpty an empty string or list is still written.
template <class T>
bool empty_value(const T& v) {
  if constexpr (std::same_as<T, bool>) {
    return !v;
  } else if constexpr (IsOptional<T>::value) {
    return !v.has_value();
  } else {
    return false;
  }
}

template <auto M, class C = Codec<typename MemberOf<decltype(M)>::Type>>
constexpr Field<typename MemberOf<decltype(M)>::Record> field(std::string_view key,
                                                              Omit omit = Omit::Never,
                                                              bool required = false) {
  using R = typename MemberOf<decltype(M)>::Record;
  // The member is a template argument, so the lambdas capture nothing and convert to the function
  // pointers Field holds.
  return Field<R>{
      key,
      [](R& r, const Value& v) -> std::string {
        auto x = C::read(v);
        if (!x) return std::move(x.error());
        // Reached only after a successful read; a failed one leaves the member as it was.
        r.*M = std::move(*x);
        return {};
      },
      [](const R& r) -> Out { return C::write(r.*M); },
      [](const R& r) { return empty_value(r.*M); },
      omit,
      required,
  };
}

// How a record reads: the name its errors give ("struct Settings"), whether the array form is
// accepted, and whether a key the record does not know fails the read.
struct Form {
  std::string_view name;
  bool array_form = false;
  bool unknown_fails = false;
};

std::unexpected<std::string> unknown_field(std::string_view key,
                                           std::span<const std::string_view> keys);

// Takes the starting record by value: members whose keys are absent keep what it holds, which is
// how defaults survive. After an error the partly filled copy is dropped, so the caller never sees
// half a record.
template <class R>
Read<R> read_record(const Value& v, std::span<const Field<R>> fields, R record, const Form& form) {
  if (v.is_object()) {
    // Unknown keys are looked for before any member is read, so they are reported ahead of a bad
    // value.
    if (form.unknown_fails) {
      std::vector<std::string_view> keys;
      for (const auto& f : fields)
        keys.push_back(f.key);
      for (const auto& member : v.items()) {
        bool known = false;
        for (auto k : keys)
          known = known || k == member.key();
        if (!known) return unknown_field(member.key(), keys);
      }
    }
    for (const auto& f : fields) {
      auto it = v.find(f.key);
      if (it == v.end()) {
        if (f.required) return std::unexpected("missing field `" + std::string(f.key) + "`");
        continue;
      }
      // Empty text means success here, so a codec must never fail with an empty message.
      if (auto error = f.read(record, *it); !error.empty()) {
        return std::unexpected(within(std::move(error), f.key));
      }
    }
    return record;
  }
  if (v.is_array() && form.array_form) {
    // Elements match fields by position. With six fields, an array of four fills the first four
    // and leaves the last two at their starting values, while seven elements are refused.
    // Reordering a table therefore changes how arrays are read.
    if (v.size() > fields.size()) {
      return invalid_length(v.size(), std::string(form.name) + " with at most " +
                                          std::to_string(fields.size()) + " elements");
    }
    for (std::size_t i = 0; i < v.size(); ++i) {
      if (auto error = fields[i].read(record, v[i]); !error.empty()) {
        return std::unexpected(within(std::move(error), fields[i].key));
      }
    }
    return record;
  }
  return invalid_type(v, form.name);
}

template <class R>
Out write_record(const R& record, std::span<const Field<R>> fields) {
  // The ordered JSON type keeps insertion order, so the output follows the table rather than the
  // alphabet.
  Out out = Out::object();
  for (const auto& f : fields) {
    // A field that is read only is skipped whatever it holds; it still takes part in reading,
    // which keeps older files usable.
    if (f.omit == Omit::Always || (f.omit == Omit::WhenEmpty && f.empty(record))) continue;
    out[std::string(f.key)] = f.write(record);
  }
  return out;
}

// A closed parser shape with the record's keys, each value built whole.
template <class R>
kiln_json::Shape shape_of(std::span<const Field<R>> fields) {
  // The keys come from the table that also reads the record, so a new field is admitted here
  // without a second list to maintain.
  kiln_json::Shape shape{false, {}};
  for (const auto& f : fields)
    shape.keys.emplace(std::string(f.key), kiln_json::Shape::any());
  return shape;
}

}  // namespace skerrydownloadmanager::settings::codec

#pragma once
// How the services' answers are read: a key given twice makes an answer unreadable, keys a
// record does not list are skipped, and a record may come as an array of its values in field
// order. Include only where an answer is read: this header brings nlohmann/json with it.

#include <bitset>
#include <cstdint>
#include <expected>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "kiln_json/json_read.hpp"

namespace jvr_debrid::answer {

using Value = kiln_json::Value;
template <class T>
using Read = std::expected<T, std::string>;

// How a value of T is read; records give themselves a static read(const Value&).
template <class T>
struct Reads {
  static Read<T> read(const Value& v) { return T::read(v); }
};
template <>
struct Reads<std::string> {
  static Read<std::string> read(const Value& v) { return kiln_json::as_text(v); }
};
template <>
struct Reads<bool> {
  static Read<bool> read(const Value& v) { return kiln_json::as_bool(v); }
};
template <>
struct Reads<std::uint64_t> {
  static Read<std::uint64_t> read(const Value& v) { return kiln_json::as_u64(v); }
};
template <>
struct Reads<std::int64_t> {
  static Read<std::int64_t> read(const Value& v) { return kiln_json::as_i64(v); }
};
template <>
struct Reads<double> {
  static Read<double> read(const Value& v) { return kiln_json::as_number(v); }
};
template <>
struct Reads<Value> {
  static Read<Value> read(const Value& v) { return v; }
};
template <class T>
struct Reads<std::optional<T>> {
  static Read<std::optional<T>> read(const Value& v) {
    if (v.is_null()) return std::optional<T>();
    auto r = Reads<T>::read(v);
    if (!r) return std::unexpected(std::move(r.error()));
    return std::optional<T>(std::move(*r));
  }
};
template <class T>
struct Reads<std::vector<T>> {
  static Read<std::vector<T>> read(const Value& v) {
    if (!v.is_array()) {
      return std::unexpected("invalid type: " + kiln_json::describe(v) + ", expected a sequence");
    }
    std::vector<T> out;
    out.reserve(v.size());
    for (const Value& e : v) {
      auto r = Reads<T>::read(e);
      if (!r) return std::unexpected(std::move(r.error()));
      out.push_back(std::move(*r));
    }
    return out;
  }
};
template <class T>
struct Reads<std::map<std::string, T>> {
  static Read<std::map<std::string, T>> read(const Value& v) {
    if (!v.is_object()) {
      return std::unexpected("invalid type: " + kiln_json::describe(v) + ", expected a map");
    }
    std::map<std::string, T> out;
    for (auto it = v.begin(); it != v.end(); ++it) {
      auto r = Reads<T>::read(it.value());
      if (!r) return std::unexpected(std::move(r.error()));
      out.emplace(it.key(), std::move(*r));
    }
    return out;
  }
};

template <class T>
Read<T> read_value(const Value& v) {
  return Reads<T>::read(v);
}

// The whole body as one T.
template <class T>
Read<T> read_body(std::string_view body) {
  auto parsed = kiln_json::parse(body);
  if (!parsed) return std::unexpected(std::move(parsed.error()));
  return Reads<T>::read(*parsed);
}

// A member of record T: its key, where its value goes, whether it must be given.
template <class T, class M>
struct Member {
  std::string_view key;
  M T::*at;
  bool required = false;
};
template <class T, class M>
constexpr Member<T, M> must(std::string_view key, M T::*at) {
  return {key, at, true};
}
template <class T, class M>
constexpr Member<T, M> may(std::string_view key, M T::*at) {
  return {key, at, false};
}

// Reads a record from an object (members by key) or an array (members in order); members not
// given keep T's defaults.
template <class T, class... M>
Read<T> record(const Value& v, Member<T, M>... members) {
  constexpr std::size_t N = sizeof...(M);
  const std::array<std::string_view, N> keys{members.key...};
  const std::array<bool, N> required{members.required...};
  T out{};
  std::bitset<N> seen;
  auto set = [&](std::size_t i, const Value& value) -> std::expected<void, std::string> {
    std::expected<void, std::string> result;
    std::size_t n = 0;
    auto one = [&](const auto& member) {
      if (n++ != i) return;
      using Field = std::remove_cvref_t<decltype(out.*(member.at))>;
      auto r = Reads<Field>::read(value);
      if (!r) {
        result = std::unexpected(std::move(r.error()));
        return;
      }
      out.*(member.at) = std::move(*r);
    };
    (one(members), ...);
    if (result) seen.set(i);
    return result;
  };
  auto read = kiln_json::read_members(v, std::span<const std::string_view>(keys), {}, set);
  if (!read) return std::unexpected(std::move(read.error()));
  for (std::size_t i = 0; i < N; ++i) {
    if (required[i] && !seen.test(i)) {
      return std::unexpected("missing field `" + std::string(keys[i]) + "`");
    }
  }
  return out;
}

}  // namespace jvr_debrid::answer

#pragma once
// Strict JSON reading for state files and requests: exact types, unsigned 64-bit range,
// duplicate keys refused, a nesting cap, and unknown keys dropped without being built.
// Include only where a reader is written: this header brings nlohmann/json with it.

#include <array>
#include <cstddef>
#include <cstdint>
#include <expected>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "kiln_json/keys.hpp"
#include "kiln_json/reader.hpp"

namespace kiln_json {

using Value = nlohmann::json;

// Which object keys to build. An open shape keeps every key below it; a closed one keeps only
// its listed keys (each with the shape of its value) and reads the others for syntax alone.
// The shape of an array value applies to each of its elements.
struct Shape {
  bool open = true;
  std::map<std::string, Shape, std::less<>> keys;

  static Shape any() { return Shape{}; }
  static Shape only(std::initializer_list<std::pair<const std::string, Shape>> keys) {
    return Shape{false, std::map<std::string, Shape, std::less<>>(keys)};
  }
  static Shape only(const std::vector<std::string_view>& keys);
};

// Parses one whole JSON text (white space around it and a leading byte-order mark allowed,
// nothing else), with the strict rules of `Reader`, nesting up to kMaxDepth. Errors:
// "duplicate field `x`", "recursion limit exceeded", or nlohmann's wording of a syntax error
// ("syntax error while parsing value - …"), which saved messages and answers carry.
std::expected<Value, std::string> parse(std::string_view text, const Shape& shape = Shape{});

// Conversions of one value to an exact type; the error names what was found.
std::expected<std::string, std::string> as_text(const Value& v);
std::expected<bool, std::string> as_bool(const Value& v);
std::expected<std::uint64_t, std::string> as_u64(const Value& v);
std::expected<std::uint32_t, std::string> as_u32(const Value& v);
std::expected<std::uint16_t, std::string> as_u16(const Value& v);
std::expected<std::uint8_t, std::string> as_u8(const Value& v);
std::expected<std::int32_t, std::string> as_i32(const Value& v);
std::expected<std::int64_t, std::string> as_i64(const Value& v);
std::expected<double, std::string> as_number(const Value& v);

// Reads the members of one object; the first failure is kept and later reads give defaults.
// Getters named *_or take the fallback when the key is missing; opt_* give none for a
// missing key or null; the others require the key ("missing field `x`").
class ObjectReader {
 public:
  explicit ObjectReader(const Value& v);

  const Value* find(std::string_view key) const;

  std::string text(std::string_view key);
  std::string text_or(std::string_view key, std::string fallback);
  std::optional<std::string> opt_text(std::string_view key);
  bool boolean(std::string_view key);
  bool boolean_or(std::string_view key, bool fallback);
  std::optional<bool> opt_bool(std::string_view key);
  std::uint64_t u64(std::string_view key);
  std::uint64_t u64_or(std::string_view key, std::uint64_t fallback);
  std::optional<std::uint64_t> opt_u64(std::string_view key);
  std::uint32_t u32(std::string_view key);
  std::uint32_t u32_or(std::string_view key, std::uint32_t fallback);
  std::optional<std::uint32_t> opt_u32(std::string_view key);
  std::uint16_t u16(std::string_view key);
  std::optional<double> opt_number(std::string_view key);
  std::vector<std::uint64_t> u64_list(std::string_view key);
  std::vector<std::string> text_list(std::string_view key);

  bool ok() const { return error_.empty(); }
  const std::string& error() const { return error_; }
  void fail(std::string message);
  // The reader's outcome: the value when every read worked, else the first error.
  template <class T>
  std::expected<T, std::string> result(T value) const {
    if (!ok()) return std::unexpected(error_);
    return value;
  }

 private:
  template <class T, class Convert>
  std::optional<T> get(std::string_view key, bool required, bool null_is_none, Convert convert);

  const Value* object_ = nullptr;
  std::string error_;
};

// "invalid type: null" and friends: the JSON type of a value as an error names it.
std::string describe(const Value& v);

// Reads a record that comes as an object (members by key, unknown keys skipped) or as an array
// of its members in order. An alias, where one is given, may stand for a key but not beside
// it. `set` reads member i from its value; `expected` names the record in a type error.
template <class Set>
std::expected<void, std::string> read_members(const Value& v,
                                              std::span<const std::string_view> keys,
                                              std::span<const std::string_view> aliases, Set set,
                                              std::string_view expected = "a map") {
  using Failure = std::unexpected<std::string>;
  if (v.is_array()) {
    if (v.size() > keys.size()) {
      return Failure("invalid length " + std::to_string(v.size()) + ", expected " +
                     std::to_string(keys.size()) + " elements");
    }
    for (std::size_t i = 0; i < v.size(); ++i) {
      if (auto r = set(i, v[i]); !r) return r;
    }
    return {};
  }
  if (!v.is_object()) {
    return Failure("invalid type: " + describe(v) + ", expected " + std::string(expected));
  }
  for (std::size_t i = 0; i < keys.size(); ++i) {
    auto found = v.find(keys[i]);
    if (i < aliases.size() && !aliases[i].empty()) {
      auto alias = v.find(aliases[i]);
      if (alias != v.end() && found != v.end()) {
        return Failure("duplicate field `" + std::string(keys[i]) + "`");
      }
      if (found == v.end()) found = alias;
    }
    if (found == v.end()) continue;
    if (auto r = set(i, *found); !r) {
      return Failure(r.error() + " for field `" + std::string(keys[i]) + "`");
    }
  }
  return {};
}

}  // namespace kiln_json

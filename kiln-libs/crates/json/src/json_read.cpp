/*
 * Builds nlohmann values from text under the strict rules of `Reader`, then converts them to exact
 * C++ types. `parse` drives a recursive build over the pull reader; on most failures it runs the
 * text through nlohmann's own parser as well, just to borrow the wording of its error. Conversions
 * return a value or a message naming what was found. `ObjectReader` puts these conversions behind
 * one sticky error, so a caller can read a whole record and check the outcome once at the end.
 */
#include "kiln_json/json_read.hpp"

#include <charconv>
#include <cmath>
#include <utility>

#include "kiln_text/utf8.hpp"

namespace kiln_json {
namespace {

// Gives nlohmann's account of a text's syntax error, the wording answers and files carry.
class SyntaxError : public nlohmann::json_sax<Value> {
 public:
  // The events carry nothing of use here; returning true keeps the parser going until it meets an
  // error or the end.
  bool null() override { return true; }
  bool boolean(bool) override { return true; }
  bool number_integer(number_integer_t) override { return true; }
  bool number_unsigned(number_unsigned_t) override { return true; }
  bool number_float(number_float_t, const string_t&) override { return true; }
  bool string(string_t&) override { return true; }
  bool binary(binary_t&) override { return true; }
  bool start_object(std::size_t) override { return true; }
  bool start_array(std::size_t) override { return true; }
  bool end_object() override { return true; }
  bool end_array() override { return true; }
  bool key(string_t&) override { return true; }

  bool parse_error(std::size_t, const std::string&,
                   const nlohmann::detail::exception& ex) override {
    // The exception lives just for this call, so its text is copied out.
    std::string what = ex.what();
    // Drop nlohmann's "[json.exception.parse_error.101] " prefix.
    if (auto close = what.find("] "); what.starts_with("[json.") && close != std::string::npos) {
      what.erase(0, close + 2);
    }
    // The text quotes what it last read, which may be any bytes: callers send it on as JSON.
    error_ = kiln_text::lossy_utf8(what);
    return false;
  }

  // The error, or none when nlohmann takes the text.
  static std::optional<std::string> of(std::string_view text) {
    SyntaxError sax;
    try {
      // True means nlohmann found no fault, though the strict reader may still have refused the
      // text, as it does for a duplicate key.
      if (Value::sax_parse(text.begin(), text.end(), &sax)) return std::nullopt;
    } catch (const std::exception& ex) {
      return kiln_text::lossy_utf8(ex.what());
    }
    return sax.error_.empty() ? std::string("invalid JSON") : sax.error_;
  }

 private:
  std::string error_;
};

// A number as nlohmann keeps it: unsigned or signed when the integer fits, else a double.
bool number_value(Reader& r, std::string_view text, Value& out) {
  // The text is a view with no terminator, so the end is passed to each conversion and must be
  // reached by it.
  const char* end = text.data() + text.size();
  if (text.find_first_of(".eE") == std::string_view::npos) {
    if (text.front() == '-') {
      std::int64_t n = 0;
      if (auto [at, ec] = std::from_chars(text.data(), end, n); ec == std::errc() && at == end) {
        out = n;
        return true;
      }
    } else {
      // 18446744073709551615 is kept as unsigned; 18446744073709551616 overflows here, falls
      // through and becomes a double, rounded.
      std::uint64_t n = 0;
      if (auto [at, ec] = std::from_chars(text.data(), end, n); ec == std::errc() && at == end) {
        out = n;
        return true;
      }
    }
  }
  double d = 0;
  auto [at, ec] = std::from_chars(text.data(), end, d);
  // A number such as 1e400 has no finite double and fails the whole text.
  if (ec != std::errc() || at != end || !std::isfinite(d)) return r.fail("number out of range");
  out = d;
  return true;
}

// Builds one value, keeping of its objects only the keys `shape` keeps; dropped values are
// still read for their syntax and nesting.
bool build(Reader& r, const Shape& shape, Value& out) {
  switch (r.peek()) {
    case Kind::Object: {
      if (!r.begin_object()) return false;
      out = Value::object();
      std::string_view key;
      while (r.next_key(key)) {
        // Below an open shape the same shape is handed down, so everything under it is kept.
        const Shape* child = &shape;
        if (!shape.open) {
          auto it = shape.keys.find(key);
          if (it == shape.keys.end()) {
            // A dropped key is not compared with earlier ones, so it may occur twice without an
            // error.
            if (!r.skip()) return false;
            continue;
          }
          child = &it->second;
        }
        // The view lies in the reader's scratch, which the value's own keys reuse.
        std::string name(key);
        // Must come before the insertion below: operator[] would hand back the first member, and
        // the second value would overwrite it.
        if (out.contains(name)) return r.fail("duplicate field `" + name + "`");
        // The member is inserted as null and then built in place, which avoids moving a finished
        // subtree.
        if (!build(r, *child, out[std::move(name)])) return false;
      }
      // next_key gives false at the closing brace and on an error alike; ok() tells them apart.
      return r.ok();
    }
    case Kind::Array:
      if (!r.begin_array()) return false;
      out = Value::array();
      while (r.next_element()) {
        // The reference from back() holds during the build, since nothing is added to this array
        // until the element is done.
        out.push_back(Value());
        if (!build(r, shape, out.back())) return false;
      }
      return r.ok();
    case Kind::String: {
      std::string text;
      if (!r.string(text)) return false;
      out = std::move(text);
      return true;
    }
    case Kind::Number: {
      std::string_view text;
      return r.number(text) && number_value(r, text, out);
    }
    case Kind::Bool: {
      bool b = false;
      if (!r.boolean(b)) return false;
      out = b;
      return true;
    }
    case Kind::Null:
      if (!r.null()) return false;
      out = nullptr;
      return true;
    case Kind::Bad:
      break;
  }
  // Reached for Kind::Bad, for which peek has already recorded the error.
  return false;
}

// These two faults are rules of the reader, not of JSON syntax. nlohmann accepts such text, or
// would complain of something later in it, so its account must not replace them.
bool is_strict_rule(std::string_view error) {
  return error.starts_with("duplicate field `") || error == "recursion limit exceeded";
}

}  // namespace

Shape Shape::only(const std::vector<std::string_view>& keys) {
  Shape s{false, {}};
  for (auto k : keys)
    s.keys.emplace(std::string(k), Shape{});
  return s;
}

// The shape decides what is kept, not what is checked: syntax and nesting are verified for dropped
// values too. The second parse for an error message costs time on failure alone.
std::expected<Value, std::string> parse(std::string_view text, const Shape& shape) {
  const std::string_view whole = text;
  // The reader does not count the mark as white space and would refuse it as a value.
  if (text.starts_with("\xEF\xBB\xBF")) text.remove_prefix(3);
  Reader r(text);
  Value root;
  if (build(r, shape, root) && r.at_end()) return root;
  // A build that worked but left bytes behind, as in `{} x`, has no error in the reader, so one is
  // supplied here.
  std::string error = r.ok() ? std::string("trailing characters") : r.error();
  // A text broken before the first strict fault is told in nlohmann's words.
  if (!is_strict_rule(error)) {
    // When nlohmann finds no fault, the reader's own message stands.
    if (auto syntax = SyntaxError::of(whole)) error = std::move(*syntax);
  }
  return std::unexpected(std::move(error));
}

std::string describe(const Value& v) {
  switch (v.type()) {
    case Value::value_t::null:
      return "null";
    case Value::value_t::boolean:
      return std::string("boolean `") + (v.get<bool>() ? "true" : "false") + "`";
    case Value::value_t::number_integer:
      return "integer `" + std::to_string(v.get<std::int64_t>()) + "`";
    case Value::value_t::number_unsigned:
      return "integer `" + std::to_string(v.get<std::uint64_t>()) + "`";
    case Value::value_t::number_float:
      return "floating point `" + v.dump() + "`";
    case Value::value_t::string:
      // Dumping quotes and escapes the string; the replace handler keeps invalid UTF-8 from
      // throwing while an error is being reported.
      return "string " + v.dump(-1, ' ', false, Value::error_handler_t::replace);
    case Value::value_t::array:
      return "a sequence";
    case Value::value_t::object:
      return "a map";
    default:
      return "a value";
  }
}

namespace {

std::unexpected<std::string> invalid(const Value& v, std::string_view expected) {
  return std::unexpected("invalid type: " + describe(v) + ", expected " + std::string(expected));
}

// Any integer type: the JSON number must be an integer that fits it exactly.
template <class T>
std::expected<T, std::string> as_integer(const Value& v, std::string_view expected) {
  // in_range compares by value across signedness: -1 does not fit u8, and 300 fits u16 but not u8,
  // giving "invalid value: integer `300`, expected u8". A float such as 1.0 is refused as a type
  // error even though it is whole.
  bool fits = false;
  // Tested first because is_number_integer is also true for unsigned values, and reading one above
  // the signed maximum as int64 would change it.
  if (v.is_number_unsigned()) {
    fits = std::in_range<T>(v.get<std::uint64_t>());
  } else if (v.is_number_integer()) {
    fits = std::in_range<T>(v.get<std::int64_t>());
  } else {
    return invalid(v, expected);
  }
  if (!fits) {
    return std::unexpected("invalid value: " + describe(v) + ", expected " + std::string(expected));
  }
  return v.is_number_unsigned() ? static_cast<T>(v.get<std::uint64_t>())
                                : static_cast<T>(v.get<std::int64_t>());
}

}  // namespace

std::expected<std::string, std::string> as_text(const Value& v) {
  if (!v.is_string()) return invalid(v, "a string");
  return v.get<std::string>();
}

std::expected<bool, std::string> as_bool(const Value& v) {
  if (!v.is_boolean()) return invalid(v, "a boolean");
  return v.get<bool>();
}

std::expected<std::uint64_t, std::string> as_u64(const Value& v) {
  return as_integer<std::uint64_t>(v, "u64");
}
std::expected<std::uint32_t, std::string> as_u32(const Value& v) {
  return as_integer<std::uint32_t>(v, "u32");
}
std::expected<std::uint16_t, std::string> as_u16(const Value& v) {
  return as_integer<std::uint16_t>(v, "u16");
}
std::expected<std::uint8_t, std::string> as_u8(const Value& v) {
  return as_integer<std::uint8_t>(v, "u8");
}
std::expected<std::int32_t, std::string> as_i32(const Value& v) {
  return as_integer<std::int32_t>(v, "i32");
}
std::expected<std::int64_t, std::string> as_i64(const Value& v) {
  return as_integer<std::int64_t>(v, "i64");
}

std::expected<double, std::string> as_number(const Value& v) {
  // Integers are taken too, but a large one may round: 9007199254740993 becomes 9007199254740992.
  if (!v.is_number()) return invalid(v, "f64");
  return v.get<double>();
}

// Keeps a pointer to the value, which must outlive the reader. For a non-object the error is set
// at once, so later reads give defaults or fallbacks.
ObjectReader::ObjectReader(const Value& v) {
  if (v.is_object()) {
    object_ = &v;
  } else {
    error_ = "invalid type: " + describe(v) + ", expected an object";
  }
}

// Looks the key up whatever the error state; a non-object has no members, so null is returned.
const Value* ObjectReader::find(std::string_view key) const {
  if (object_ == nullptr) return nullptr;
  auto it = object_->find(key);
  return it == object_->end() ? nullptr : &*it;
}

void ObjectReader::fail(std::string message) {
  // An empty error_ means success, so a message must not be empty or the failure would go
  // unnoticed.
  if (error_.empty()) error_ = std::move(message);
}

// The one path behind the typed getters. None can mean missing, null or failed; the caller turns
// it into a default or passes it on, and ok() tells a failure from the rest.
template <class T, class Convert>
std::optional<T> ObjectReader::get(std::string_view key, bool required, bool null_is_none,
                                   Convert convert) {
  if (!ok()) return std::nullopt;
  const Value* v = find(key);
  if (v == nullptr) {
    if (required) fail("missing field `" + std::string(key) + "`");
    return std::nullopt;
  }
  // Without the flag a null goes to the converter, which refuses it: "invalid type: null, expected
  // u64 for field `n`".
  if (null_is_none && v->is_null()) return std::nullopt;
  auto converted = convert(*v);
  if (!converted) {
    fail(converted.error() + " for field `" + std::string(key) + "`");
    return std::nullopt;
  }
  return std::move(*converted);
}

std::string ObjectReader::text(std::string_view key) {
  // The empty string also stands for a failure, so the result means nothing until ok() has been
  // checked. The other required getters work alike with false, 0 or an empty list.
  return get<std::string>(key, true, false, as_text).value_or(std::string());
}
std::string ObjectReader::text_or(std::string_view key, std::string fallback) {
  // The fallback covers a missing key alone: a null or a wrong type is an error. After an earlier
  // failure a present key gives the empty default, not the fallback.
  if (find(key) == nullptr) return fallback;
  return text(key);
}
std::optional<std::string> ObjectReader::opt_text(std::string_view key) {
  return get<std::string>(key, false, true, as_text);
}
bool ObjectReader::boolean(std::string_view key) {
  return get<bool>(key, true, false, as_bool).value_or(false);
}
bool ObjectReader::boolean_or(std::string_view key, bool fallback) {
  if (find(key) == nullptr) return fallback;
  return boolean(key);
}
std::optional<bool> ObjectReader::opt_bool(std::string_view key) {
  return get<bool>(key, false, true, as_bool);
}
std::uint64_t ObjectReader::u64(std::string_view key) {
  return get<std::uint64_t>(key, true, false, as_u64).value_or(0);
}
std::uint64_t ObjectReader::u64_or(std::string_view key, std::uint64_t fallback) {
  if (find(key) == nullptr) return fallback;
  return u64(key);
}
std::optional<std::uint64_t> ObjectReader::opt_u64(std::string_view key) {
  return get<std::uint64_t>(key, false, true, as_u64);
}
std::uint32_t ObjectReader::u32(std::string_view key) {
  return get<std::uint32_t>(key, true, false, as_u32).value_or(0);
}
std::uint32_t ObjectReader::u32_or(std::string_view key, std::uint32_t fallback) {
  if (find(key) == nullptr) return fallback;
  return u32(key);
}
std::optional<std::uint32_t> ObjectReader::opt_u32(std::string_view key) {
  return get<std::uint32_t>(key, false, true, as_u32);
}
std::uint16_t ObjectReader::u16(std::string_view key) {
  return get<std::uint16_t>(key, true, false, as_u16).value_or(0);
}
std::optional<double> ObjectReader::opt_number(std::string_view key) {
  return get<double>(key, false, true, as_number);
}

namespace {

template <class T, class Convert>
std::expected<std::vector<T>, std::string> as_list(const Value& v, Convert convert) {
  if (!v.is_array()) return invalid(v, "a sequence");
  std::vector<T> out;
  // The array's size is known, so one allocation serves the list.
  out.reserve(v.size());
  for (const auto& e : v) {
    auto c = convert(e);
    // The first bad element ends the list; its error names the value found but not its index.
    if (!c) return std::unexpected(c.error());
    out.push_back(std::move(*c));
  }
  return out;
}

}  // namespace

// The key is required and null is refused, while `[]` is a valid empty list.
std::vector<std::uint64_t> ObjectReader::u64_list(std::string_view key) {
  return get<std::vector<std::uint64_t>>(
             key, true, false, [](const Value& v) { return as_list<std::uint64_t>(v, as_u64); })
      .value_or(std::vector<std::uint64_t>{});
}

std::vector<std::string> ObjectReader::text_list(std::string_view key) {
  return get<std::vector<std::string>>(
             key, true, false, [](const Value& v) { return as_list<std::string>(v, as_text); })
      .value_or(std::vector<std::string>{});
}

}  // namespace kiln_json

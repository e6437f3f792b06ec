/*
 * Parses JSON text into a Value, then reads typed fields out of it. parse() feeds SAX events to a
 * builder that keeps a stack of open containers, drops fields the Shape does not list, and refuses
 * duplicates among those it keeps as well as nesting that is too deep. ObjectReader looks fields
 * up by key, passes them through a converter and keeps the first error. After a failure its
 * readers still return a plain value, so the error has to be looked at before the values are used.
 */
#include "jvr_ipc/json_read.hpp"

#include <utility>

#include "kiln_text/utf8.hpp"

namespace jvr_ipc::json {
namespace {

// Builds the document from nlohmann's SAX events, refusing what the plain parser accepts.
class StrictBuilder : public nlohmann::json_sax<Value> {
 public:
  StrictBuilder(const Shape& shape, std::size_t max_depth) : root_shape_(&shape), max_(max_depth) {}

  bool null() override { return scalar(Value(nullptr)); }
  bool boolean(bool v) override { return scalar(Value(v)); }
  bool number_integer(number_integer_t v) override { return scalar(Value(v)); }
  bool number_unsigned(number_unsigned_t v) override { return scalar(Value(v)); }
  bool number_float(number_float_t v, const string_t&) override { return scalar(Value(v)); }
  bool string(string_t& v) override { return scalar(Value(std::move(v))); }
  bool binary(binary_t&) override { return fail("binary values are not JSON"); }

  bool start_object(std::size_t) override { return open(Value::object()); }
  bool start_array(std::size_t) override { return open(Value::array()); }
  bool end_object() override { return close(); }
  bool end_array() override { return close(); }

  bool key(string_t& k) override {
    // Names inside a dropped value are not checked: frames_.back() is still the kept object around
    // it, so its shape and fields are the wrong ones to compare with.
    if (skip_ > 0) return true;
    Frame& f = frames_.back();
    skip_next_ = false;
    const Shape* child = f.shape;
    if (!f.shape->open) {
      auto it = f.shape->keys.find(k);
      if (it == f.shape->keys.end()) {
        skip_next_ = true;
        return true;
      }
      child = &it->second;
    }
    // Only kept fields reach this check: with x unlisted, {"x":1,"x":2} passes, while a listed
    // field given twice fails. Without it place() would overwrite the earlier value.
    if (f.value->contains(k)) return fail("duplicate field `" + k + "`");
    key_ = std::move(k);
    child_shape_ = child;
    return true;
  }

  bool parse_error(std::size_t, const std::string&,
                   const nlohmann::detail::exception& ex) override {
    if (error_.empty()) {
      std::string what = ex.what();
      // Drop nlohmann's "[json.exception.parse_error.101] " prefix.
      if (auto close = what.find("] "); what.starts_with("[json.") && close != std::string::npos) {
        what.erase(0, close + 2);
      }
      // The text quotes what it last read, which may be any bytes: callers send it on as JSON.
      error_ = kiln_text::lossy_utf8(what);
    }
    return false;
  }

  std::expected<Value, std::string> finish(bool parsed) {
    if (!error_.empty()) return std::unexpected(error_);
    if (!parsed) return std::unexpected(std::string("invalid JSON"));
    return std::move(root_);
  }

 private:
  struct Frame {
    // Points to root_ or into the parent's storage. It stays valid because a container gains no
    // elements while one of its children is open: the child's frame is popped before a later
    // push_back can move the child.
    Value* value;
    const Shape* shape;
  };

  bool fail(std::string message) {
    if (error_.empty()) error_ = std::move(message);
    return false;
  }

  // The shape of the value now starting, or none when it is to be dropped.
  const Shape* next_shape() {
    if (frames_.empty()) return root_shape_;
    if (skip_next_) return nullptr;
    // Array elements take the array's own shape, so a key list given for an array of objects holds
    // for each object in it.
    return frames_.back().value->is_array() ? frames_.back().shape : child_shape_;
  }

  Value* place(Value v) {
    if (frames_.empty()) {
      root_ = std::move(v);
      return &root_;
    }
    Value& parent = *frames_.back().value;
    if (parent.is_array()) {
      parent.push_back(std::move(v));
      return &parent.back();
    }
    return &(parent[key_] = std::move(v));
  }

  bool scalar(Value v) {
    if (skip_ > 0) return true;
    if (next_shape() == nullptr) {
      skip_next_ = false;
      return true;
    }
    place(std::move(v));
    return true;
  }

  bool open(Value v) {
    // Dropped containers count too, since this comes before the skip test. With max_ at 2, [[1]]
    // is accepted and a third opening bracket fails.
    if (++depth_ > max_) return fail("recursion limit exceeded");
    if (skip_ > 0) {
      ++skip_;
      return true;
    }
    const Shape* shape = next_shape();
    if (shape == nullptr) {
      skip_next_ = false;
      // Counts the open containers of the dropped value, itself included: {"a":[1]} takes it to 1,
      // 2, back to 1 and 0. They get no frame, so close() must not pop one while this is above
      // zero.
      skip_ = 1;
      return true;
    }
    Value* placed = place(std::move(v));
    frames_.push_back(Frame{placed, shape});
    return true;
  }

  bool close() {
    --depth_;
    if (skip_ > 0) {
      --skip_;
      return true;
    }
    frames_.pop_back();
    return true;
  }

  const Shape* root_shape_;
  std::size_t max_;
  std::size_t depth_ = 0;
  std::size_t skip_ = 0;  // nesting inside a dropped value
  bool skip_next_ = false;
  std::string key_;
  const Shape* child_shape_ = nullptr;
  std::vector<Frame> frames_;
  Value root_;
  std::string error_;
};

}  // namespace

Shape Shape::only(const std::vector<std::string_view>& keys) {
  Shape s{false, {}};
  for (auto k : keys)
    s.keys.emplace(std::string(k), Shape{});
  return s;
}

std::expected<Value, std::string> parse(std::string_view text, const Shape& shape,
                                        std::size_t max_depth) {
  StrictBuilder builder(shape, max_depth);
  bool parsed = false;
  try {
    parsed = Value::sax_parse(text.begin(), text.end(), &builder);
  } catch (const std::exception& ex) {
    return std::unexpected(kiln_text::lossy_utf8(ex.what()));
  }
  return builder.finish(parsed);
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
      // Replacement keeps dump() from throwing on bytes that are not UTF-8. The text comes out
      // quoted and escaped, as in: string "abc".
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
  bool fits = false;
  // Unsigned is tested first because nlohmann's is_number_integer() is true for both kinds, and a
  // value above the int64 maximum would be misread in the signed branch.
  if (v.is_number_unsigned()) {
    fits = std::in_range<T>(v.get<std::uint64_t>());
  } else if (v.is_number_integer()) {
    fits = std::in_range<T>(v.get<std::int64_t>());
  } else {
    return invalid(v, expected);
  }
  // 70000 read as u16 ends here with: invalid value: integer `70000`, expected u16. So does -1,
  // while 1.0 was already refused above as a wrong type.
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
  if (!v.is_number()) return invalid(v, "f64");
  return v.get<double>();
}

// Keeps a pointer to v, not a copy, so v has to outlive the reader.
ObjectReader::ObjectReader(const Value& v) {
  if (v.is_object()) {
    object_ = &v;
  } else {
    error_ = "invalid type: " + describe(v) + ", expected an object";
  }
}

const Value* ObjectReader::find(std::string_view key) const {
  if (object_ == nullptr) return nullptr;
  auto it = object_->find(key);
  return it == object_->end() ? nullptr : &*it;
}

void ObjectReader::fail(std::string message) {
  if (error_.empty()) error_ = std::move(message);
}

// The common path of the typed readers. A missing key is an error only if required; a null counts
// as absent only if null_is_none, else it goes to the converter, which refuses it. When as_u16
// meets "x" under port, the recorded text is: invalid type: string "x", expected u16 for field
// `port`.
template <class T, class Convert>
std::optional<T> ObjectReader::get(std::string_view key, bool required, bool null_is_none,
                                   Convert convert) {
  if (!ok()) return std::nullopt;
  const Value* v = find(key);
  if (v == nullptr) {
    if (required) fail("missing field `" + std::string(key) + "`");
    return std::nullopt;
  }
  if (null_is_none && v->is_null()) return std::nullopt;
  auto converted = convert(*v);
  if (!converted) {
    fail(converted.error() + " for field `" + std::string(key) + "`");
    return std::nullopt;
  }
  return std::move(*converted);
}

// An empty string is returned for a failure as well as for a field that is really empty; only the
// recorded error tells them apart.
std::string ObjectReader::text(std::string_view key) {
  return get<std::string>(key, true, false, as_text).value_or(std::string());
}
// The fallback is for an absent key only. A null or a value of another type goes on to text(),
// which records an error and returns an empty string, not the fallback. The other readers ending
// in _or follow the same pattern.
std::string ObjectReader::text_or(std::string_view key, std::string fallback) {
  if (find(key) == nullptr) return fallback;
  return text(key);
}
// An absent key and a null both give nullopt without an error; a wrong type also gives nullopt but
// records one.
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
  out.reserve(v.size());
  for (const auto& e : v) {
    auto c = convert(e);
    // One bad element fails the whole list, and the message shows its value but not its position.
    if (!c) return std::unexpected(c.error());
    out.push_back(std::move(*c));
  }
  return out;
}

}  // namespace

// The key is required, though an empty array is accepted.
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

}  // namespace jvr_ipc::json

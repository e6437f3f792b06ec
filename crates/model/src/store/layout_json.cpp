/*
 * Converts the optional column layout to and from JSON, one value at a time on a caller's reader
 * or writer. Reading picks a path by the kind of the next value: null, an object matched by key,
 * or an array matched by position, and both of the latter use the same field readers. Writing
 * produces null or the object form, never the array. Failures travel as false returns, with the
 * message held in the reader, so each step stops at the first false.
 */
#include "store/layout_json.hpp"

#include <charconv>
#include <cmath>
#include <limits>
#include <string>

#include "kiln_json/fields.hpp"

namespace skerrydownloadmanager::store {

namespace json = kiln_json;

namespace {

// The order must match the names in kLayoutKeys: read_object casts a key's index straight to this
// enum, so moving one without the other would read members into the wrong fields.
enum class LayoutKey : std::uint8_t { order, widths, visible, sort, status_fits };
constexpr json::Keys<5> kLayoutKeys{{"order", "widths", "visible", "sort", "status_fits"}};
constexpr std::string_view kLayoutExpected = "struct Layout";

bool read_f32(json::Reader& r, float& out) {
  // A width written for a non-number reads as none rather than failing the layout.
  if (r.null()) {
    // NaN stands for a width that is none; write_f32 turns it back into null, so it survives a
    // save and load.
    out = std::numeric_limits<float>::quiet_NaN();
    return true;
  }
  // When peeking has already failed the reader, r.ok() is false and the first error stays instead
  // of a type error.
  if (r.peek() != json::Kind::Number) return r.ok() && r.wrong_type("f32");
  std::string_view text;
  if (!r.raw(text)) return false;
  double value = 0;
  auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  // The number must use up the whole text; a partly converted one is refused.
  if (ec != std::errc() || end != text.data() + text.size()) return r.fail("invalid number");
  out = static_cast<float>(value);
  return true;
}

template <class T, class Read>
bool read_list(json::Reader& r, std::vector<T>& out, Read read) {
  if (!r.begin_array()) return false;
  while (r.next_element()) {
    T value{};
    if (!read(r, value)) return false;
    out.push_back(value);
  }
  // The loop ends both at the closing bracket and on broken input; only ok() tells them apart.
  return r.ok();
}

bool read_order(json::Reader& r, std::vector<std::uint64_t>& out) {
  return read_list(r, out, [](json::Reader& rr, std::uint64_t& v) { return rr.u64(v); });
}
bool read_widths(json::Reader& r, std::vector<float>& out) {
  return read_list(r, out, read_f32);
}
bool read_visible(json::Reader& r, std::vector<bool>& out) {
  return read_list(r, out, [](json::Reader& rr, bool& v) { return rr.boolean(v); });
}

// A sort is an array of exactly two, such as [7,true]; [] and [7] fail with the length found, and
// a third element fails too.
bool read_sort(json::Reader& r, std::optional<std::pair<std::uint64_t, bool>>& out) {
  return json::read_optional(r, out, [](json::Reader& rr, std::pair<std::uint64_t, bool>& pair) {
    if (!rr.begin_array()) return false;
    if (!rr.next_element()) {
      return rr.ok() && rr.fail("invalid length 0, expected a tuple of size 2");
    }
    if (!rr.u64(pair.first)) return false;
    if (!rr.next_element()) {
      return rr.ok() && rr.fail("invalid length 1, expected a tuple of size 2");
    }
    if (!rr.boolean(pair.second)) return false;
    if (rr.next_element()) return rr.fail("trailing characters");
    return rr.ok();
  });
}

bool read_status_fits(json::Reader& r, std::optional<bool>& out) {
  return json::read_optional(r, out, json::read_bool);
}

bool read_object(json::Reader& r, list::Layout& out) {
  if (!r.begin_object()) return false;
  json::Members<5> m(kLayoutKeys);
  std::size_t k = 0;
  while (m.next(r, k)) {
    bool read = false;
    switch (static_cast<LayoutKey>(k)) {
      case LayoutKey::order:
        read = read_order(r, out.order);
        break;
      case LayoutKey::widths:
        read = read_widths(r, out.widths);
        break;
      case LayoutKey::visible:
        read = read_visible(r, out.visible);
        break;
      case LayoutKey::sort:
        read = read_sort(r, out.sort);
        break;
      case LayoutKey::status_fits:
        read = read_status_fits(r, out.status_fits);
        break;
    }
    if (!read) return false;
  }
  // Unlike the array form, an object may leave out sort.
  return m.require(r, std::array{LayoutKey::order, LayoutKey::widths, LayoutKey::visible});
}

// The five fields in record order; the last may be left out.
bool read_array(json::Reader& r, list::Layout& out) {
  if (!r.begin_array()) return false;
  std::size_t n = 0;
  // With [[1],[120.0]] two fields are read, so n is 2 and the message says "invalid length 2".
  const auto short_by = [&] {
    return r.ok() && r.fail("invalid length " + std::to_string(n) + ", expected " +
                            std::string(kLayoutExpected) + " with 5 elements");
  };
  if (!r.next_element()) return short_by();
  if (!read_order(r, out.order)) return false;
  ++n;
  if (!r.next_element()) return short_by();
  if (!read_widths(r, out.widths)) return false;
  ++n;
  if (!r.next_element()) return short_by();
  if (!read_visible(r, out.visible)) return false;
  ++n;
  if (!r.next_element()) return short_by();
  if (!read_sort(r, out.sort)) return false;
  // Four elements are enough: status_fits then keeps the value it had in the fresh layout.
  if (!r.next_element()) return r.ok();
  if (!read_status_fits(r, out.status_fits)) return false;
  if (r.next_element()) return r.fail("trailing characters");
  return r.ok();
}

void write_f32(json::Writer& w, float value) {
  if (!std::isfinite(value)) {
    w.null();
    return;
  }
  // The shortest text that reads back as the same float, always with a fraction or exponent.
  char buf[32];
  auto [end, ec] = std::to_chars(buf, buf + sizeof buf, value);
  std::string text(buf, ec == std::errc() ? end : buf);
  // 120 becomes "120.0", while "0.5" and "1e+20" stay as they are.
  if (text.find_first_of(".e") == std::string::npos) text += ".0";
  w.pretty(text);
}

}  // namespace

// On failure `out` may hold a half-filled layout, so a caller that carries on must reset it, as
// read_columns does.
bool read_layout(json::Reader& r, std::optional<list::Layout>& out) {
  out.reset();
  switch (r.peek()) {
    case json::Kind::Null:
      return r.null();
    case json::Kind::Object:
      return read_object(r, out.emplace());
    case json::Kind::Array:
      return read_array(r, out.emplace());
    case json::Kind::Bad:
      return false;
    default:
      return r.wrong_type(kLayoutExpected);
  }
}

// Keys go out in enum order, and absent sort or status_fits is written as null rather than left
// out.
void write_layout(json::Writer& w, const std::optional<list::Layout>& layout) {
  if (!layout) {
    w.null();
    return;
  }
  w.begin_object();
  w.key(kLayoutKeys[LayoutKey::order]);
  w.begin_array();
  for (auto id : layout->order)
    w.u64(id);
  w.end_array();
  w.key(kLayoutKeys[LayoutKey::widths]);
  w.begin_array();
  for (float width : layout->widths)
    write_f32(w, width);
  w.end_array();
  w.key(kLayoutKeys[LayoutKey::visible]);
  w.begin_array();
  for (bool on : layout->visible)
    w.boolean(on);
  w.end_array();
  w.key(kLayoutKeys[LayoutKey::sort]);
  if (layout->sort) {
    w.begin_array();
    w.u64(layout->sort->first);
    w.boolean(layout->sort->second);
    w.end_array();
  } else {
    w.null();
  }
  w.key(kLayoutKeys[LayoutKey::status_fits]);
  if (layout->status_fits) {
    w.boolean(*layout->status_fits);
  } else {
    w.null();
  }
  w.end_object();
}

}  // namespace skerrydownloadmanager::store

#include "kiln_json/compact.hpp"

#include "kiln_text/utf8.hpp"
#include "kiln_text/visible.hpp"

namespace kiln_json {
namespace {

template <class Json>
bool well_formed(const Json& value) {
  if (value.is_string()) return kiln_text::valid_utf8(value.template get_ref<const std::string&>());
  if (value.is_object()) {
    for (const auto& [key, member] : value.items())
      if (!kiln_text::valid_utf8(key) || !well_formed(member)) return false;
    return true;
  }
  if (value.is_array()) {
    for (const auto& element : value)
      if (!well_formed(element)) return false;
  }
  return true;
}

template <class Json>
Json with_visible_bytes(const Json& value) {
  if (value.is_string()) {
    const auto& text = value.template get_ref<const std::string&>();
    return kiln_text::valid_utf8(text) ? value : Json(kiln_text::visible(text));
  }
  if (value.is_object()) {
    Json out = Json::object();
    for (const auto& [key, member] : value.items()) {
      out[kiln_text::valid_utf8(key) ? key : kiln_text::visible(key)] = with_visible_bytes(member);
    }
    return out;
  }
  if (value.is_array()) {
    Json out = Json::array();
    for (const auto& element : value)
      out.push_back(with_visible_bytes(element));
    return out;
  }
  return value;
}

void append_escape(std::string& out, unsigned value) {
  static constexpr char kHex[] = "0123456789abcdef";
  out += "\\u";
  for (int shift = 12; shift >= 0; shift -= 4)
    out += kHex[(value >> shift) & 0xF];
}

// The dumped text is valid UTF-8 and its syntax is ASCII, so these bytes stand inside strings.
std::string without_terminal_controls(const std::string& dumped) {
  std::string out;
  out.reserve(dumped.size());
  for (std::size_t i = 0; i < dumped.size(); ++i) {
    const auto byte = static_cast<unsigned char>(dumped[i]);
    // Past the end this gives 0, which fails each range test below, so no read leaves the text.
    const auto at = [&](std::size_t k) {
      return i + k < dumped.size() ? static_cast<unsigned char>(dumped[i + k]) : 0u;
    };
    if (byte == 0x7f) {
      append_escape(out, byte);
    } else if (byte == 0xC2 && at(1) >= 0x80 && at(1) <= 0x9F) {
      // C2 9B is U+009B in UTF-8: the second byte is the code point itself.
      append_escape(out, at(1));
      i += 1;
    } else if (byte == 0xE2 && ((at(1) == 0x80 && at(2) >= 0xAA && at(2) <= 0xAE) ||
                                (at(1) == 0x81 && at(2) >= 0xA6 && at(2) <= 0xA9))) {
      // E2 80 AE gives 0x2000 | 0 | 0x2E, U+202E; E2 81 A6 gives 0x2000 | 0x40 | 0x26, U+2066.
      append_escape(out, 0x2000u | ((at(1) & 0x3Fu) << 6) | (at(2) & 0x3Fu));
      i += 2;
    } else {
      out += dumped[i];
    }
  }
  return out;
}

template <class Json>
std::string compact_of(const Json& value) {
  constexpr auto kReplace = Json::error_handler_t::replace;
  // Dumped directly, bad bytes would become U+FFFD and could no longer be told apart, hence the
  // copy.
  const std::string dumped = well_formed(value)
                                 ? value.dump(-1, ' ', false, kReplace)
                                 : with_visible_bytes(value).dump(-1, ' ', false, kReplace);
  return without_terminal_controls(dumped);
}

}  // namespace

std::string compact(const nlohmann::json& value) {
  return compact_of(value);
}

std::string compact(const nlohmann::ordered_json& value) {
  return compact_of(value);
}

}  // namespace kiln_json

#include "jvr_engine/html/html.hpp"

#include <charconv>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "html/chars.hpp"
#include "kiln_text/utf8.hpp"

namespace jvr_engine::html {

namespace {

// Longer bodies are not references: the "&" of "a & b; c" stays.
constexpr std::size_t MAX_BODY = 10;

// An unsigned 32-bit number with an optional leading "+".
std::optional<std::uint32_t> number(std::string_view digits, int base) {
  if (digits.starts_with('+')) digits.remove_prefix(1);
  if (digits.empty()) return std::nullopt;
  std::uint32_t value = 0;
  auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), value, base);
  if (error != std::errc() || end != digits.data() + digits.size()) return std::nullopt;
  return value;
}

std::optional<char32_t> reference(std::string_view body) {
  if (body == "lt") return U'<';
  if (body == "gt") return U'>';
  if (body == "amp") return U'&';
  if (body == "quot") return U'"';
  if (body == "apos") return U'\'';
  if (body == "nbsp") return U'\u00A0';
  if (!body.starts_with('#')) return std::nullopt;
  body.remove_prefix(1);
  std::optional<std::uint32_t> value;
  if (body.starts_with('x') || body.starts_with('X')) {
    value = number(body.substr(1), 16);
  } else {
    value = number(body, 10);
  }
  if (!value || *value > 0x10FFFF || (*value >= 0xD800 && *value <= 0xDFFF)) return std::nullopt;
  return static_cast<char32_t>(*value);
}

}  // namespace

std::string decode(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  std::size_t i = 0;
  while (i < text.size()) {
    std::size_t amp = text.find('&', i);
    if (amp == std::string_view::npos) {
      out.append(text.substr(i));
      break;
    }
    out.append(text.substr(i, amp - i));
    std::size_t semi = text.substr(amp + 1, MAX_BODY + 1).find(';');
    if (semi != std::string_view::npos) {
      if (auto c = reference(text.substr(amp + 1, semi))) {
        kiln_text::append_utf8(out, *c);
        i = amp + semi + 2;
        continue;
      }
    }
    // Scanning goes on right after the "&", so "&amp;amp;" decodes once.
    out.push_back('&');
    i = amp + 1;
  }
  return out;
}

}  // namespace jvr_engine::html

#include "jvr_engine/http/answer_headers.hpp"

#include <charconv>
#include <cstdint>
#include <limits>

#include "http_date.hpp"
#include "kiln_text/utf8.hpp"
#include "visible.hpp"

namespace jvr_engine::http {
namespace {

std::chrono::milliseconds from_seconds(std::uint64_t seconds) {
  constexpr auto kMost =
      static_cast<std::uint64_t>(std::chrono::milliseconds::max().count() / 1000);
  // A wait this long is capped by every caller anyway.
  if (seconds > kMost) return std::chrono::milliseconds::max();
  return std::chrono::seconds(seconds);
}

}  // namespace

std::optional<std::uint64_t> whole_number(std::string_view text) {
  if (text.starts_with('+')) text.remove_prefix(1);
  if (text.empty()) return std::nullopt;
  std::uint64_t value = 0;
  auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (error != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return value;
}

std::optional<std::string_view> header_str(const Headers& headers, std::string_view name) {
  auto value = headers.get(name);
  if (!value || !visible(*value)) return std::nullopt;
  return value;
}

std::optional<std::string> header_text(const Headers& headers, std::string_view name) {
  auto value = headers.get(name);
  if (!value) return std::nullopt;
  if (kiln_text::valid_utf8(*value)) return std::string(*value);
  std::string text;
  text.reserve(value->size() * 2);
  for (char c : *value) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte < 0x80) {
      text += c;
    } else {
      text += static_cast<char>(0xC0 | (byte >> 6));
      text += static_cast<char>(0x80 | (byte & 0x3F));
    }
  }
  return text;
}

std::optional<std::chrono::milliseconds> retry_after(const Headers& headers,
                                                     std::chrono::system_clock::time_point now) {
  auto value = header_str(headers, "Retry-After");
  if (!value) return std::nullopt;
  const std::string_view text = trim_space(*value);
  if (auto seconds = whole_number(text)) return from_seconds(*seconds);
  auto date = parse_http_date(text);
  if (!date) return std::nullopt;
  // In milliseconds, where any four-digit year fits: the clock's own nanoseconds end in 2262.
  const auto until = std::chrono::time_point_cast<std::chrono::milliseconds>(*date);
  const auto from = std::chrono::floor<std::chrono::milliseconds>(now);
  if (until <= from) return std::chrono::milliseconds::zero();
  return until - from;
}

std::optional<std::chrono::milliseconds> retry_after(const Headers& headers) {
  return retry_after(headers, std::chrono::system_clock::now());
}

}  // namespace jvr_engine::http

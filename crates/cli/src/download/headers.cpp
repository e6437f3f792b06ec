/*
 * Turns `Name: value` texts from the command line into a header set and stops with a message at
 * the first bad one. Each text is split, both halves are trimmed, and name and value are checked
 * before they are stored.
 */
#include "jvr_cli/download/headers.hpp"

#include <string_view>

#include "kiln_text/space.hpp"

namespace jvr_cli {
namespace {

bool token_char(unsigned char c) {
  if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')) return true;
  return std::string_view("!#$%&'*+-.^_`|~").find(static_cast<char>(c)) != std::string_view::npos;
}

bool valid_name(std::string_view name) {
  if (name.empty()) return false;
  for (char c : name)
    if (!token_char(static_cast<unsigned char>(c))) return false;
  return true;
}

}  // namespace

std::expected<jvr_engine::http::Headers, std::string> parse_headers(
    std::span<const std::string> texts) {
  jvr_engine::http::Headers headers;
  for (const std::string& text : texts) {
    const auto colon = text.find(':');
    if (colon == std::string::npos) {
      return std::unexpected("header `" + text + "` needs `Name: value`");
    }
    const std::string_view name = kiln_text::trim_unicode(std::string_view(text).substr(0, colon));
    const std::string_view value =
        kiln_text::trim_unicode(std::string_view(text).substr(colon + 1));
    // Checked after trimming: `: x` leaves an empty name, which is refused here.
    if (!valid_name(name)) return std::unexpected(std::string("invalid HTTP header name"));
    if (!jvr_engine::http::valid_value(value))
      return std::unexpected(std::string("failed to parse header value"));
    headers.set(name, value);
  }
  return headers;
}

}  // namespace jvr_cli

// URL queries read as forms.
#include "routes.hpp"

namespace jvr_remote::http {
namespace {

// The digit's value, 0 to 15, or -1 for any other character: 'b' gives 11.
int hex_value(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Form decoding: "+" is a blank, "%XX" a byte; a broken escape stays as it is.
std::string decoded(std::string_view text) {
  std::string out;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '+') {
      out += ' ';
    } else if (text[i] == '%' && i + 2 < text.size() && hex_value(text[i + 1]) >= 0 &&
               hex_value(text[i + 2]) >= 0) {
      // "%41" gives 4 * 16 + 1 = 65, an "A". A "%4" at the end of the text fails the length test
      // and is copied as it stands.
      out += static_cast<char>(hex_value(text[i + 1]) * 16 + hex_value(text[i + 2]));
      i += 2;
    } else {
      out += text[i];
    }
  }
  return out;
}

}  // namespace

// Splits first and decodes after, so an escaped "&" or "=" stays within its key or value. A key
// without "=" gets an empty value. Keys are compared decoded: "a=1&%61=2" names "a" twice and
// gives none.
std::optional<std::map<std::string, std::string, std::less<>>> query_pairs(std::string_view query) {
  std::map<std::string, std::string, std::less<>> pairs;
  while (!query.empty()) {
    const auto end = query.find('&');
    const std::string_view pair = query.substr(0, end);
    query = end == std::string_view::npos ? std::string_view() : query.substr(end + 1);
    if (pair.empty()) continue;
    const auto equals = pair.find('=');
    std::string value =
        equals == std::string_view::npos ? std::string() : decoded(pair.substr(equals + 1));
    if (!pairs.emplace(decoded(pair.substr(0, equals)), std::move(value)).second) {
      return std::nullopt;
    }
  }
  return pairs;
}

}  // namespace jvr_remote::http

#include "text.hpp"

#include <unicode/locid.h>
#include <unicode/uchar.h>
#include <unicode/unistr.h>
#include <unicode/utf8.h>

#include <nlohmann/json.hpp>

namespace jvr_mcp::text {
namespace {

// The code point starting at `pos` and where the next one starts; a broken byte reads as a
// code point that is no white space.
std::pair<UChar32, std::size_t> next(std::string_view s, std::size_t pos) {
  UChar32 c = 0;
  auto i = static_cast<std::int32_t>(pos);
  U8_NEXT(reinterpret_cast<const std::uint8_t*>(s.data()), i, static_cast<std::int32_t>(s.size()),
          c);
  return {c, static_cast<std::size_t>(i)};
}

bool white(UChar32 c) {
  return c >= 0 && u_isUWhiteSpace(c);
}

}  // namespace

std::string_view trim(std::string_view s) {
  std::size_t start = 0;
  while (start < s.size()) {
    auto [c, after] = next(s, start);
    if (!white(c)) break;
    start = after;
  }
  std::size_t end = start;
  for (std::size_t pos = start; pos < s.size();) {
    auto [c, after] = next(s, pos);
    if (!white(c)) end = after;
    pos = after;
  }
  return s.substr(start, end - start);
}

std::string lower(std::string_view s) {
  auto text =
      icu::UnicodeString::fromUTF8(icu::StringPiece(s.data(), static_cast<std::int32_t>(s.size())));
  text.toLower(icu::Locale::getRoot());
  std::string out;
  text.toUTF8String(out);
  return out;
}

std::string quoted(std::string_view s) {
  return nlohmann::json(std::string(s))
      .dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

}  // namespace jvr_mcp::text

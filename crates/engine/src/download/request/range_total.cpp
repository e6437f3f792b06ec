#include "download/request/range_total.hpp"

#include <string>
#include <string_view>

#include "jvr_engine/http/answer_headers.hpp"

namespace jvr_engine::download {

std::expected<std::optional<std::uint64_t>, failure::Error> range_total(
    const http::Headers& headers) {
  auto bad = [](std::string_view value) {
    return std::unexpected(
        failure::Error(failure::Error::BadRange{"Content-Range \"" + std::string(value) + "\""}));
  };
  auto value = headers.get("Content-Range");
  if (!value) return bad("");
  std::string_view text = *value;
  constexpr std::string_view kUnit = "bytes ";
  if (!text.starts_with(kUnit)) return bad(*value);
  text.remove_prefix(kUnit.size());
  auto dash = text.find('-');
  auto slash = text.find('/');
  if (dash == std::string_view::npos || slash == std::string_view::npos || dash > slash) {
    return bad(*value);
  }
  auto first = http::whole_number(text.substr(0, dash));
  auto last = http::whole_number(text.substr(dash + 1, slash - dash - 1));
  if (!first || !last || *first > *last) return bad(*value);
  std::string_view total = text.substr(slash + 1);
  if (total == "*") return std::optional<std::uint64_t>();
  auto size = http::whole_number(total);
  if (!size || *last >= *size) return bad(*value);
  return std::optional<std::uint64_t>(*size);
}

}  // namespace jvr_engine::download

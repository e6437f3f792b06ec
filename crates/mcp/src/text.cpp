#include "text.hpp"

#include <nlohmann/json.hpp>

#include "kiln_i18n/case.hpp"

namespace jvr_mcp::text {

std::string lower(std::string_view s) {
  return kiln_i18n::unicode_lower(s);
}

std::string quoted(std::string_view s) {
  return nlohmann::json(std::string(s))
      .dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

}  // namespace jvr_mcp::text

/*
 * quoted() writes the text as a JSON string value, so its escaping is that of JSON output.
 */
#include "text.hpp"

#include <nlohmann/json.hpp>

#include "kiln_i18n/case.hpp"
#include "kiln_json/compact.hpp"

namespace jvr_mcp::text {

std::string lower(std::string_view s) {
  return kiln_i18n::unicode_lower(s);
}

std::string quoted(std::string_view s) {
  return kiln_json::compact(nlohmann::json(std::string(s)));
}

}  // namespace jvr_mcp::text

// The one place that knows toml++.

#include "toml_value.hpp"
#include "cat.hpp"

#include <sstream>

#include <toml++/toml.h>

namespace skerrydownloadmanager::themefile::detail {

namespace {

// Walks the tree depth first, calling itself for each table value and array element, so nesting in
// the result mirrors the text. A node that is no table, array, string, number or boolean falls
// through to the end.
nlohmann::json convert(const toml::node& node) {
  if (const auto* t = node.as_table()) {
    nlohmann::json out = nlohmann::json::object();
    for (const auto& [key, value] : *t)
      out[std::string(key.str())] = convert(value);
    return out;
  }
  if (const auto* a = node.as_array()) {
    nlohmann::json out = nlohmann::json::array();
    for (const auto& value : *a)
      out.push_back(convert(value));
    return out;
  }
  if (const auto* s = node.as_string()) return s->get();
  if (const auto* i = node.as_integer()) return i->get();
  if (const auto* f = node.as_floating_point()) return f->get();
  if (const auto* b = node.as_boolean()) return b->get();
  // Dates, times and date-times have no JSON type, so toml++ prints them through its stream
  // operator.
  std::ostringstream text;
  node.visit([&](const auto& v) { text << v; });
  return text.str();
}

}  // namespace

std::expected<nlohmann::json, std::string> toml_value(std::string_view text) {
  try {
    const toml::table table = toml::parse(text);
    return convert(table);
  } catch (const toml::parse_error& e) {
    const auto& at = e.source().begin;
    return std::unexpected(cat(e.description(), " (line ", at.line, ", column ", at.column, ")"));
  }
}

}  // namespace skerrydownloadmanager::themefile::detail

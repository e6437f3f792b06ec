#include "jvr_geo/country.hpp"

#include "embedded.hpp"
#include "jvr_geo/table.hpp"
#include "xz.hpp"

namespace jvr_geo {
namespace {

std::optional<Table> load() {
  auto bytes = unpack_xz(embedded_table());
  if (!bytes) return std::nullopt;
  return Table::parse(std::move(*bytes));
}

// Built by the first caller while the others wait; a table that failed stays failed.
const std::optional<Table>& loaded() {
  static const std::optional<Table> LOADED = load();
  return LOADED;
}

}  // namespace

std::optional<std::string> country(const jvr_engine::net::IpAddr& ip) {
  const auto& table = loaded();
  if (!table) return std::nullopt;
  return table->country(ip);
}

}  // namespace jvr_geo

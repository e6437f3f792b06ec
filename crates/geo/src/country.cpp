#include "jvr_geo/country.hpp"

#include <chrono>
#include <future>
#include <mutex>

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

// The one unpacking of the process. Without a thread to spare it is deferred to the first
// look-up, which then unpacks the table itself.
struct Loading {
  std::once_flag started;
  std::shared_future<std::optional<Table>> table;
};

Loading& loading() {
  static Loading LOADING;
  std::call_once(LOADING.started, [] {
    LOADING.table = std::async(std::launch::async | std::launch::deferred, load).share();
  });
  return LOADING;
}

}  // namespace

void prepare() {
  loading();
}

bool ready() {
  return loading().table.wait_for(std::chrono::seconds(0)) != std::future_status::timeout;
}

std::optional<std::string> country(const jvr_engine::net::IpAddr& ip) {
  const auto& table = loading().table.get();
  if (!table) return std::nullopt;
  return table->country(ip);
}

}  // namespace jvr_geo

#include "jvr_geo/country.hpp"

#include <chrono>
#include <future>
#include <memory>
#include <mutex>

#include "embedded.hpp"
#include "jvr_crash/logs/fault.hpp"
#include "jvr_geo/table.hpp"
#include "kiln_tasks/thread.hpp"
#include "xz.hpp"

namespace jvr_geo {
namespace {

std::optional<Table> load() {
  auto bytes = unpack_xz(embedded_table());
  if (!bytes) return std::nullopt;
  return Table::parse(std::move(*bytes));
}

// The one unpacking of the process, on a thread of its own. Without a thread to spare it is
// unpacked at once, where it was asked for; a table that cannot be unpacked is none.
struct Loading {
  std::once_flag started;
  std::shared_future<std::optional<Table>> table;
};

Loading& loading() {
  static Loading LOADING;
  std::call_once(LOADING.started, [] {
    auto unpacked = std::make_shared<std::promise<std::optional<Table>>>();
    LOADING.table = unpacked->get_future().share();
    auto failed = [unpacked](const kiln_tasks::Fault& fault) {
      jvr_crash::logs::log_fault(fault);
      std::optional<Table> table;
      if (fault.kind == kiln_tasks::Fault::Kind::NoThread) {
        try {
          table = load();
        } catch (...) {
          table.reset();
        }
      }
      unpacked->set_value(std::move(table));
    };
    kiln_tasks::start_detached("geo table", std::move(failed),
                               [unpacked] { unpacked->set_value(load()); });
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

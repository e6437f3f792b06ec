/*
 * Makes the blocking routes call awaitable through rt::blocking; the closure owns the address and
 * a share of the script, so both last as long as the work.
 */
#include "jvr_engine/pac/routes_async.hpp"

#include <utility>

#include "jvr_engine/rt/runtime.hpp"

namespace jvr_engine::pac {

asio::awaitable<std::expected<std::vector<Route>, std::string>> routes_async(
    std::shared_ptr<const std::string> script, std::string address) {
  auto work = [script = std::move(script), address = std::move(address)]() {
    return routes(*script, address);
  };
  co_return co_await rt::blocking(std::move(work));
}

}  // namespace jvr_engine::pac

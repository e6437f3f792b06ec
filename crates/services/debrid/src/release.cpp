/*
 * Hands the kept items to the registry and logs a failure instead of returning it; the coroutine
 * owns its list of items, which it moves into the call.
 */
#include "skerrydownloadmanager/debrid/release.hpp"

#include "jvr_crash/logs/logs.hpp"

namespace skerrydownloadmanager::debrid {

std::string release_warning(const jvr_debrid::Fault& fault) {
  return "debrid: the link stays in the service's list: " + fault.debug();
}

asio::awaitable<void> release(jvr_debrid::Debrid registry,
                              std::vector<jvr_engine::unlock::Kept> kept) {
  auto done = co_await registry.release(std::move(kept));
  if (!done)
    jvr_crash::logs::logger("skerrydownloadmanager::debrid").warn(release_warning(done.error()));
}

}  // namespace skerrydownloadmanager::debrid

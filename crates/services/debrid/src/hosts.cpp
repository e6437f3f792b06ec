/*
 * Runs the registry's fetch and turns its failure into a log line. The awaiting caller gets no
 * result, so the log is where a failed refresh shows.
 */
#include "skerrydownloadmanager/debrid/hosts.hpp"

#include "jvr_crash/logs/logs.hpp"

namespace skerrydownloadmanager::debrid {

std::string refresh_warning(const jvr_debrid::RefreshFailure& failure) {
  return "debrid host lists: (" + std::string(jvr_debrid::stored_name(failure.first)) + ", " +
         failure.second.debug() + ")";
}

asio::awaitable<void> refresh_hosts(jvr_debrid::Debrid registry) {
  auto done = co_await registry.refresh_hosts();
  if (!done)
    jvr_crash::logs::logger("skerrydownloadmanager::debrid").warn(refresh_warning(done.error()));
}

}  // namespace skerrydownloadmanager::debrid

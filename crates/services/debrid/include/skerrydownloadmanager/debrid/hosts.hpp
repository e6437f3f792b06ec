#pragma once
// The host-list refresh the controller starts after it hands the registry new accounts. Include
// only in asynchronous code: it brings Asio with it.

#include <asio/awaitable.hpp>
#include <string>

#include "jvr_debrid/debrid.hpp"

namespace skerrydownloadmanager::debrid {

// Fetches every session's host list; a failure becomes a warning in the log.
asio::awaitable<void> refresh_hosts(jvr_debrid::Debrid registry);

// The warning: "debrid host lists: " and the failing service with its fault.
std::string refresh_warning(const jvr_debrid::RefreshFailure& failure);

}  // namespace skerrydownloadmanager::debrid

#pragma once
// The release of an unlocked link once its download ended or left the list. Include only in
// asynchronous code: it brings Asio with it.

#include <asio/awaitable.hpp>
#include <string>
#include <vector>

#include "jvr_debrid/debrid.hpp"

namespace skerrydownloadmanager::debrid {

// Deletes what the services keep for one download; a failure becomes a warning in the log.
asio::awaitable<void> release(jvr_debrid::Debrid registry,
                              std::vector<jvr_engine::unlock::Kept> kept);

// The warning: "debrid: the link stays in the service's list: " and the fault.
std::string release_warning(const jvr_debrid::Fault& fault);

}  // namespace skerrydownloadmanager::debrid

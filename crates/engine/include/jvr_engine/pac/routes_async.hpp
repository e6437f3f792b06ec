#pragma once
// Brings Asio with it: include only where asynchronous code is written.

#include <asio/awaitable.hpp>
#include <expected>
#include <memory>
#include <string>
#include <vector>

#include "jvr_engine/pac/routes.hpp"

namespace jvr_engine::pac {

// routes() on a blocking worker, so that a slow script never holds up the runtime's threads.
asio::awaitable<std::expected<std::vector<Route>, std::string>> routes_async(
    std::shared_ptr<const std::string> script, std::string address);

}  // namespace jvr_engine::pac

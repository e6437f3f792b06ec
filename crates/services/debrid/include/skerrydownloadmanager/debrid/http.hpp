#pragma once
// The one place that builds the program's client of the debrid services. Include only in
// asynchronous code: it brings Asio with it.

#include <asio/awaitable.hpp>
#include <expected>
#include <memory>
#include <string>

#include "jvr_debrid/http.hpp"

namespace skerrydownloadmanager::debrid {

// From the program's own proxy, DNS choice and adapter route and the services' addresses; the
// error is the client's sentence.
asio::awaitable<std::expected<std::shared_ptr<jvr_debrid::Http>, std::string>> http();

}  // namespace skerrydownloadmanager::debrid

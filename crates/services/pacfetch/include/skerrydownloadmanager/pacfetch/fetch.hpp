#pragma once
// Loading a proxy auto-config script. Brings Asio with it.

#include <asio/awaitable.hpp>
#include <expected>
#include <string>

#include "jvr_engine/net/route.hpp"

namespace skerrydownloadmanager::pacfetch {

// The script at an http or https address (directly, with the system's DNS, through the route;
// 20 s at most), at a file address, or in the file the text names. The error says why not.
asio::awaitable<std::expected<std::string, std::string>> fetch_script(std::string address,
                                                                      jvr_engine::net::Route route);

}  // namespace skerrydownloadmanager::pacfetch

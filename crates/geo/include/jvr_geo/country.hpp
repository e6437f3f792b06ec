#pragma once
// Where an address is registered, from the table built into the program.

#include <optional>
#include <string>

#include "jvr_engine/net/ip.hpp"

namespace jvr_geo {

// The two-letter country code; none for addresses of no country, and always none when the
// built-in table is missing or damaged. The first call unpacks the table; any thread may call.
std::optional<std::string> country(const jvr_engine::net::IpAddr& ip);

}  // namespace jvr_geo

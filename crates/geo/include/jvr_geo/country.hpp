#pragma once
// Where an address is registered, from the table built into the program.

#include <optional>
#include <string>

#include "jvr_engine/net/ip.hpp"

namespace jvr_geo {

// Starts unpacking the table on a thread of its own, once per process, and returns at once; a
// window calls it so that its first look-up never waits for the unpacking.
void prepare();
// Whether `country` answers without waiting: the table is unpacked, or found missing or damaged.
bool ready();

// The two-letter country code; none for addresses of no country, and always none when the
// built-in table is missing or damaged. Waits for the table when it is still being unpacked; any
// thread may call.
std::optional<std::string> country(const jvr_engine::net::IpAddr& ip);

}  // namespace jvr_geo

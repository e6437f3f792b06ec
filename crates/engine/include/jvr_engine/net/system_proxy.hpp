#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace jvr_engine::net {

// The proxy the system's settings give for the address, as an address text; none when the
// address does not parse or no proxy takes it.
std::optional<std::string> system_proxy(std::string_view address);

}  // namespace jvr_engine::net

#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "jvr_engine/download/options.hpp"
#include "jvr_engine/net/route.hpp"

namespace jvr_cli {

// The engine's defaults with the given connection count, the system's proxy (the environment's
// variables) and the legacy agent as the answer to a 403 refusal. None of the GUI program's
// settings is read.
jvr_engine::download::Options opts(std::uint32_t connections);

// The route through the named adapter (a route that refuses every connection when no adapter
// matches); the default route without a name.
jvr_engine::net::Route adapter_route(const std::optional<std::string>& adapter);

}  // namespace jvr_cli

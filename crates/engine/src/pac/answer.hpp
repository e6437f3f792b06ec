#pragma once

#include <string_view>
#include <vector>

#include "jvr_engine/pac/routes.hpp"

namespace jvr_engine::pac {

// The entries of a FindProxyForURL answer ("PROXY p:8080; SOCKS s:1080; DIRECT") in their
// order; pieces that name no known kind, or lack the host a kind needs, give nothing.
std::vector<Route> parse_answer(std::string_view answer);

}  // namespace jvr_engine::pac

#pragma once

#include <cstddef>
#include <expected>
#include <string>

#include "jvr_engine/pac/wire.hpp"

namespace jvr_pacrunner {

// Runs the prelude and the script in a fresh engine heap of at most heap_limit bytes and calls
// FindProxyForURL(address, host): its answer as a string, or why the run failed.
std::expected<std::string, std::string> evaluate(const jvr_engine::pac::wire::Request& request,
                                                 std::size_t heap_limit);

}  // namespace jvr_pacrunner

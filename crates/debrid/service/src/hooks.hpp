#pragma once
// What a test build takes from the environment in place of the debrid services, and only in
// the off-screen test mode. A build without JVR_TEST_HOOKS has none of it.

#include <optional>
#include <string>

namespace jvr_debrid::hooks {

// One https base below which every service's base lies (JVR_TEST_DEBRID_BASE).
std::optional<std::string> debrid_base();
// The domain that stands in for every service's page domain (JVR_TEST_DEBRID_PAGES).
std::optional<std::string> debrid_pages();

}  // namespace jvr_debrid::hooks

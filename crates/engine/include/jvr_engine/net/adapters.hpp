#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "jvr_engine/net/ip.hpp"
#include "jvr_engine/net/route.hpp"
#include "jvr_platform/adapters.hpp"

namespace jvr_engine::net {

// One network adapter as listed now.
struct Adapter {
  std::string name;                // as the system shows it
  std::vector<Ipv4Addr> ipv4;      // unicast, not link-local, in the system's order
  std::vector<Ipv6Addr> ipv6;      // unicast, not link-local, in the system's order
  std::vector<IpAddr> link_local;  // 169.254.0.0/16 and fe80::/10
  std::uint32_t index = 0;         // of the first interface of that name

  bool operator==(const Adapter&) const = default;
};

// The computer's adapters without the loopback interface; empty when the system lists none.
// An adapter counts as connected by its addresses alone, not by its link state.
std::vector<Adapter> adapters();

// adapters() on a given system list: drops loopback interfaces, merges interfaces of the same
// name and sorts their addresses.
std::vector<Adapter> adapters_from(const std::vector<jvr_platform::SystemAdapter>& system);

// The route that an adapter setting (a name in any letter case, or one of the adapter's
// addresses) names among the adapters; blank gives Any.
Route route_for(std::string_view setting, const std::vector<Adapter>& adapters);

}  // namespace jvr_engine::net

/*
 * Gives this machine's own address as text, from the first place that knows one: the
 * source-address hook, then the adapters, then a fixed loopback address.
 */
#include "my_ip.hpp"

#include "jvr_engine/net/source.hpp"

namespace jvr_engine::pac {

std::string my_ip(const std::optional<net::IpAddr>& source,
                  const std::vector<net::Adapter>& adapters) {
  if (source) return source->to_string();
  for (const auto& adapter : adapters) {
    // Adapters that have only IPv6 addresses are passed over.
    if (!adapter.ipv4.empty()) return adapter.ipv4.front().to_string();
  }
  return "127.0.0.1";
}

std::string my_ip() {
  const net::IpAddr documentation_target(net::Ipv4Addr{{192, 0, 2, 1}});
  const auto source = net::SOURCE(documentation_target);
  if (source) return source->to_string();
  // The adapters are listed only when the hook has no answer.
  return my_ip(std::nullopt, net::adapters());
}

}  // namespace jvr_engine::pac

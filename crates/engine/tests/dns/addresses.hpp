/*
 * Gives the DNS tests short ways to build addresses, turn them into comparable text and get a
 * bound route.
 */
#pragma once
// Addresses and adapters the DNS tests share.

#include <memory>
#include <string>
#include <vector>

#include "jvr_engine/net/ip.hpp"
#include "jvr_engine/net/route.hpp"

namespace jvr_engine::dns {

// The parse result is dereferenced unchecked, so the text must be a valid address.
inline net::IpAddr ip(const char* text) {
  return *net::IpAddr::parse(text);
}

inline std::vector<std::string> texts(const std::vector<net::IpAddr>& ips) {
  std::vector<std::string> out;
  for (const auto& a : ips)
    out.push_back(a.to_string());
  return out;
}

inline net::Route ipv4_adapter() {
  return net::Route::Bound{std::make_shared<const net::Binding>(
      net::Binding{"Ethernet", "Ethernet", 3, net::Ipv4Addr::parse("192.168.1.20"), {}})};
}

}  // namespace jvr_engine::dns

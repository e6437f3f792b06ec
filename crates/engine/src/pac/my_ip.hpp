#pragma once

#include <optional>
#include <string>
#include <vector>

#include "jvr_engine/net/adapters.hpp"
#include "jvr_engine/net/ip.hpp"

namespace jvr_engine::pac {

// What myIpAddress() answers: the source address the system would use towards the internet
// (192.0.2.1 stands for it), else the first IPv4 address of the adapters, else 127.0.0.1.
std::string my_ip();

// my_ip() from the source-address hook's answer and the adapter list.
std::string my_ip(const std::optional<net::IpAddr>& source,
                  const std::vector<net::Adapter>& adapters);

}  // namespace jvr_engine::pac

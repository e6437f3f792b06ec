#pragma once

#include <string>
#include <vector>

#include "jvr_engine/net/ip.hpp"

namespace jvr_engine::net {

// A host name that resolves to fixed addresses without a look-up.
struct Pin {
  std::string host;
  std::vector<IpAddr> addresses;

  bool operator==(const Pin&) const = default;
};

}  // namespace jvr_engine::net

#include "jvr_engine/net/net_error.hpp"

namespace jvr_engine::net {

std::string NetError::Down::text() const {
  return "the network adapter " + label + " is not connected";
}

std::string NetError::Family::text() const {
  return ip.to_string() + " can't be reached through " + label +
         ": it has no address of that kind (IPv4 or IPv6)";
}

std::string NetError::Unbound::text() const {
  return "a server on this computer sent the download elsewhere, which would not go through " +
         label;
}

std::string NetError::NotSupported::text() const {
  return what + " can't go through a chosen network adapter (" + label + ") yet";
}

std::string NetError::text() const {
  return std::visit([](const auto& v) { return v.text(); }, value_);
}

}  // namespace jvr_engine::net

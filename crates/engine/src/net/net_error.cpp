/*
 * Words the reasons for which a route refuses a connection, and packs such a reason into a
 * ConnectError that also looks like an ordinary network-unreachable error.
 */
#include "jvr_engine/net/net_error.hpp"

#include <cerrno>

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
  // An alternative added to value_ needs a text() of its own, or this does not compile.
  return std::visit([](const auto& v) { return v.text(); }, value_);
}

ConnectError ConnectError::refused(NetError error) {
  // The sentence is taken first because the return below moves error away.
  std::string sentence = error.text();
  return ConnectError{
      jvr_platform::IoError::with(std::error_code(ENETUNREACH, std::system_category()),
                                  std::move(sentence)),
      std::move(error)};
}

}  // namespace jvr_engine::net

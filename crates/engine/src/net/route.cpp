/*
 * Applies the choice of a network adapter to addresses, URLs and sockets. check and check_url
 * refuse a target before a connection is tried, keep filters an address list, and Binding::pin
 * ties an open socket to the adapter by device and source address. A bound route lets loopback
 * targets through whatever their family, but check on an unavailable route refuses even those.
 */
#include "jvr_engine/net/route.hpp"

#include <netinet/in.h>
#include <sys/socket.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <iterator>

namespace jvr_engine::net {

namespace {

std::expected<void, jvr_platform::IoError> bind_device(int socket, const std::string& name) {
  // The option takes the length from the call, so the terminator need not be counted.
  if (::setsockopt(socket, SOL_SOCKET, SO_BINDTODEVICE, name.c_str(),
                   static_cast<socklen_t>(name.size())) == 0) {
    return {};
  }
  // Kernels before 5.7 keep the option for privileged programs; the source address alone then
  // still picks the adapter for most routing tables.
  if (errno == EPERM) return {};
  return std::unexpected(jvr_platform::IoError::last_os_error());
}

}  // namespace

// The socket must be open in the given family and not yet connected, since bind fails on a
// connected one. After an error the device may already be set, so the socket should not be used
// further.
std::expected<void, jvr_platform::IoError> Binding::pin(int socket, IpFamily family) const {
  // Zeroed storage leaves the port at 0, so the kernel picks a free one.
  sockaddr_storage storage{};
  socklen_t length = 0;
  if (family == IpFamily::V6 && ipv6) {
    auto* in6 = reinterpret_cast<sockaddr_in6*>(&storage);
    in6->sin6_family = AF_INET6;
    std::memcpy(&in6->sin6_addr, ipv6->octets.data(), 16);
    // A link-local address means nothing without its interface.
    if (ipv6->is_link_local()) in6->sin6_scope_id = index;
    length = sizeof(sockaddr_in6);
  } else if (family == IpFamily::V4 && ipv4) {
    auto* in = reinterpret_cast<sockaddr_in*>(&storage);
    in->sin_family = AF_INET;
    std::memcpy(&in->sin_addr, ipv4->octets.data(), 4);
    length = sizeof(sockaddr_in);
  } else {
    return std::unexpected(
        jvr_platform::IoError::with(std::make_error_code(std::errc::address_family_not_supported),
                                    "no address of that family"));
  }
  // The source address alone does not choose the outgoing interface on Linux.
  if (auto bound = bind_device(socket, name); !bound) return bound;
  if (::bind(socket, reinterpret_cast<const sockaddr*>(&storage), length) != 0) {
    return std::unexpected(jvr_platform::IoError::last_os_error());
  }
  return {};
}

// The first test covers a shared binding and two empty ones. Otherwise the contents decide, and an
// empty binding never equals a set one.
bool Route::Bound::operator==(const Bound& other) const {
  if (binding == other.binding) return true;
  return binding && other.binding && *binding == *other.binding;
}

// A Bound route without a binding acts like no choice at all, here and in check and keep, so it
// has no label.
std::optional<std::string> Route::label() const {
  if (const auto* unavailable = get_if<Unavailable>()) return unavailable->text;
  if (const auto* bound = get_if<Bound>()) {
    if (bound->binding) return bound->binding->label;
  }
  return std::nullopt;
}

// Refuses before any socket exists. With an IPv4 binding, 2001:db8::1 gives a Family error, while
// ::1 passes because loopback traffic does not use the adapter.
std::expected<void, NetError> Route::check(const IpAddr& ip) const {
  if (const auto* unavailable = get_if<Unavailable>()) {
    return std::unexpected(NetError::Down{unavailable->text});
  }
  const auto* bound = get_if<Bound>();
  if (bound == nullptr || !bound->binding || ip.is_loopback()) return {};
  if (ip.family() != bound->binding->family()) {
    return std::unexpected(NetError::Family{bound->binding->label, ip});
  }
  return {};
}

std::vector<IpAddr> Route::keep(const std::vector<IpAddr>& addresses) const {
  const auto* bound = get_if<Bound>();
  if (bound == nullptr || !bound->binding) return addresses;
  const IpFamily family = bound->binding->family();
  std::vector<IpAddr> kept;
  std::copy_if(addresses.begin(), addresses.end(), std::back_inserter(kept),
               [&](const IpAddr& ip) { return ip.is_loopback() || ip.family() == family; });
  return kept;
}

// A host name has no family until it is resolved, so only an unavailable route can refuse it here.
// The family is tested once an address is known, as tcp_connect does.
std::expected<void, NetError> check_url(const Route& route, const url::Url& address) {
  if (auto ip = IpAddr::parse(address.host_name())) return route.check(*ip);
  if (const auto* unavailable = route.get_if<Route::Unavailable>()) {
    return std::unexpected(NetError::Down{unavailable->text});
  }
  return {};
}

}  // namespace jvr_engine::net

/*
 * Asks the system's own resolver through getaddrinfo. That call blocks, so it is handed to
 * abandonable while the coroutine waits. IPv4 and IPv6 addresses come back in the system's order,
 * each one once.
 */
#include "jvr_engine/dns/system.hpp"

#include <netdb.h>
#include <sys/socket.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "abandonable.hpp"
#include "jvr_platform/io_error.hpp"

namespace jvr_engine::dns {
namespace {

std::expected<std::vector<net::IpAddr>, std::string> look_up(const std::string& host,
                                                             std::uint16_t port) {
  addrinfo hints{};
  hints.ai_family = AF_UNSPEC;
  // Without a socket type, getaddrinfo may list the same address once for each type.
  hints.ai_socktype = SOCK_STREAM;
  addrinfo* found = nullptr;
  const std::string service = std::to_string(port);
  const int status = ::getaddrinfo(host.c_str(), service.c_str(), &hints, &found);
  if (status != 0) {
    // EAI_SYSTEM means that the reason is in errno, which has to be read before another call
    // changes it. The other codes have their own texts.
    if (status == EAI_SYSTEM) return std::unexpected(jvr_platform::os_error_text(errno));
    return std::unexpected(std::string(::gai_strerror(status)));
  }
  std::vector<net::IpAddr> ips;
  for (const addrinfo* entry = found; entry != nullptr; entry = entry->ai_next) {
    std::optional<net::IpAddr> ip;
    if (entry->ai_family == AF_INET) {
      net::Ipv4Addr v4;
      const auto* in = reinterpret_cast<const sockaddr_in*>(entry->ai_addr);
      std::memcpy(v4.octets.data(), &in->sin_addr, 4);
      ip = v4;
    } else if (entry->ai_family == AF_INET6) {
      net::Ipv6Addr v6;
      const auto* in6 = reinterpret_cast<const sockaddr_in6*>(entry->ai_addr);
      std::memcpy(v6.octets.data(), &in6->sin6_addr, 16);
      ip = v6;
    }
    // An entry of another family leaves ip empty and is skipped.
    if (ip && std::find(ips.begin(), ips.end(), *ip) == ips.end()) ips.push_back(*ip);
  }
  ::freeaddrinfo(found);
  return ips;
}

}  // namespace

asio::awaitable<std::expected<std::vector<net::IpAddr>, std::string>> system(std::string host,
                                                                             std::uint16_t port) {
  // Named: GCC 12 corrupts closures passed to coroutines as temporaries. getaddrinfo cannot be
  // stopped: its token is left unread, and a cancelled wait leaves it to end on its thread.
  auto work = [host = std::move(host), port](std::stop_token) { return look_up(host, port); };
  // The closure owns its host and port, since the lookup may outlast the coroutine that waits for
  // it.
  co_return co_await abandonable(std::move(work));
}

}  // namespace jvr_engine::dns

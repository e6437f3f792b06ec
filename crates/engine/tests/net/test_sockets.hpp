#pragma once
// Plain POSIX sockets for the far ends of the connection tests.

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>

#include <chrono>
#include <cstdint>
#include <cstring>
#include <optional>
#include <string>

#include "jvr_platform/unique_fd.hpp"

namespace jvr_engine::net::testing {

// An IPv4 or IPv6 address with port, as the system takes it.
struct RawAddr {
  sockaddr_storage storage{};
  socklen_t length = 0;

  static RawAddr of(const std::string& ip, std::uint16_t port, std::uint32_t scope = 0) {
    RawAddr a;
    auto* in = reinterpret_cast<sockaddr_in*>(&a.storage);
    auto* in6 = reinterpret_cast<sockaddr_in6*>(&a.storage);
    if (inet_pton(AF_INET, ip.c_str(), &in->sin_addr) == 1) {
      in->sin_family = AF_INET;
      in->sin_port = htons(port);
      a.length = sizeof(sockaddr_in);
    } else if (inet_pton(AF_INET6, ip.c_str(), &in6->sin6_addr) == 1) {
      in6->sin6_family = AF_INET6;
      in6->sin6_port = htons(port);
      in6->sin6_scope_id = scope;
      a.length = sizeof(sockaddr_in6);
    }
    return a;
  }
  int family() const { return storage.ss_family; }
  const sockaddr* get() const { return reinterpret_cast<const sockaddr*>(&storage); }

  std::string ip() const {
    char text[INET6_ADDRSTRLEN] = {};
    if (family() == AF_INET) {
      inet_ntop(AF_INET, &reinterpret_cast<const sockaddr_in*>(&storage)->sin_addr, text,
                sizeof text);
    } else {
      inet_ntop(AF_INET6, &reinterpret_cast<const sockaddr_in6*>(&storage)->sin6_addr, text,
                sizeof text);
    }
    return text;
  }
  std::uint16_t port() const {
    return ntohs(family() == AF_INET ? reinterpret_cast<const sockaddr_in*>(&storage)->sin_port
                                     : reinterpret_cast<const sockaddr_in6*>(&storage)->sin6_port);
  }
};

inline RawAddr local_addr(int fd) {
  RawAddr a;
  a.length = sizeof a.storage;
  getsockname(fd, reinterpret_cast<sockaddr*>(&a.storage), &a.length);
  return a;
}

// A TCP socket bound to the address (port 0: any free port); listening unless backlog is none.
inline jvr_platform::UniqueFd tcp_socket_on(const RawAddr& at, std::optional<int> backlog) {
  jvr_platform::UniqueFd fd(::socket(at.family(), SOCK_STREAM | SOCK_CLOEXEC, 0));
  if (!fd || ::bind(fd.get(), at.get(), at.length) != 0) return {};
  if (backlog && ::listen(fd.get(), *backlog) != 0) return {};
  return fd;
}

// The far address of the next connection the listener takes, if one comes in time.
inline std::optional<RawAddr> accept_peer(int listener, std::chrono::milliseconds wait) {
  pollfd p{listener, POLLIN, 0};
  if (::poll(&p, 1, static_cast<int>(wait.count())) != 1) return std::nullopt;
  RawAddr peer;
  peer.length = sizeof peer.storage;
  const jvr_platform::UniqueFd taken(
      ::accept4(listener, reinterpret_cast<sockaddr*>(&peer.storage), &peer.length, SOCK_CLOEXEC));
  if (!taken) return std::nullopt;
  return peer;
}

}  // namespace jvr_engine::net::testing

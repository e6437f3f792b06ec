#include "jvr_platform/adapters.hpp"

#include <arpa/inet.h>
#include <ifaddrs.h>
#include <net/if.h>
#include <net/if_arp.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include <algorithm>
#include <bit>
#include <cstring>
#include <fstream>
#include <iterator>
#include <memory>

#include "jvr_platform/unique_fd.hpp"

namespace jvr_platform {
namespace {

struct IfaddrsFree {
  void operator()(ifaddrs* list) const { freeifaddrs(list); }
};

std::optional<std::string> sys_value(const std::string& name, const char* what) {
  std::ifstream file("/sys/class/net/" + name + "/" + what);
  std::string value;
  if (!file || !std::getline(file, value)) return std::nullopt;
  return value;
}

std::optional<long> sys_number(const std::string& name, const char* what) {
  auto text = sys_value(name, what);
  if (!text) return std::nullopt;
  try {
    return std::stol(*text);
  } catch (const std::exception&) {
    return std::nullopt;
  }
}

std::uint8_t prefix_of(const sockaddr* mask) {
  if (mask == nullptr) return 0;
  int bits = 0;
  if (mask->sa_family == AF_INET) {
    const auto* in = reinterpret_cast<const sockaddr_in*>(mask);
    bits = std::popcount(static_cast<std::uint32_t>(in->sin_addr.s_addr));
  } else if (mask->sa_family == AF_INET6) {
    const auto* in6 = reinterpret_cast<const sockaddr_in6*>(mask);
    for (unsigned char octet : in6->sin6_addr.s6_addr)
      bits += std::popcount(octet);
  }
  return static_cast<std::uint8_t>(bits);
}

std::optional<IpAddress> ip_of(const sockaddr* addr) {
  if (addr == nullptr) return std::nullopt;
  IpAddress ip;
  if (addr->sa_family == AF_INET) {
    const auto* in = reinterpret_cast<const sockaddr_in*>(addr);
    ip.family = AddressFamily::V4;
    std::memcpy(ip.octets.data(), &in->sin_addr, 4);
    return ip;
  }
  if (addr->sa_family == AF_INET6) {
    const auto* in6 = reinterpret_cast<const sockaddr_in6*>(addr);
    ip.family = AddressFamily::V6;
    std::memcpy(ip.octets.data(), &in6->sin6_addr, 16);
    return ip;
  }
  return std::nullopt;
}

// The link state as the kernel keeps it under /sys; the interface flags stand in when /sys shows
// another network namespace than the caller's (the index then differs) or is not mounted.
void read_state(SystemAdapter& adapter, unsigned flags) {
  adapter.up = (flags & IFF_UP) != 0;
  adapter.running = (flags & IFF_RUNNING) != 0;
  adapter.loopback = (flags & IFF_LOOPBACK) != 0;
  const auto index = sys_number(adapter.name, "ifindex");
  if (!index || *index != static_cast<long>(adapter.index)) return;
  if (auto type = sys_number(adapter.name, "type"); type && *type == ARPHRD_LOOPBACK) {
    adapter.loopback = true;
  }
  if (auto oper = sys_value(adapter.name, "operstate")) {
    // Drivers that do not report a state say "unknown"; the carrier tells then.
    adapter.running =
        *oper == "up" || (*oper == "unknown" && sys_number(adapter.name, "carrier") == 1);
  }
}

}  // namespace

std::vector<SystemAdapter> system_adapters() {
  ifaddrs* raw = nullptr;
  if (getifaddrs(&raw) != 0) return {};
  const std::unique_ptr<ifaddrs, IfaddrsFree> list(raw);

  std::vector<SystemAdapter> result;
  std::vector<unsigned> flags;
  for (const ifaddrs* entry = list.get(); entry != nullptr; entry = entry->ifa_next) {
    if (entry->ifa_name == nullptr) continue;
    // IPv4 address labels ("eth0:1") belong to their interface.
    std::string name(entry->ifa_name);
    name = name.substr(0, name.find(':'));
    auto it = std::find_if(result.begin(), result.end(),
                           [&](const SystemAdapter& a) { return a.name == name; });
    if (it == result.end()) {
      SystemAdapter adapter;
      adapter.name = name;
      adapter.index = if_nametoindex(name.c_str());
      result.push_back(std::move(adapter));
      flags.push_back(entry->ifa_flags);
      it = std::prev(result.end());
    }
    if (auto ip = ip_of(entry->ifa_addr)) {
      it->addresses.push_back(InterfaceAddress{*ip, prefix_of(entry->ifa_netmask)});
    }
  }
  for (std::size_t i = 0; i < result.size(); ++i)
    read_state(result[i], flags[i]);
  return result;
}

std::optional<IpAddress> source_address(const IpAddress& target) {
  // Connecting a datagram socket only picks the route and the source address; nothing is sent.
  constexpr std::uint16_t kAnyPort = 9;
  sockaddr_storage storage{};
  socklen_t length = 0;
  const bool v4 = target.family == AddressFamily::V4;
  if (v4) {
    auto* in = reinterpret_cast<sockaddr_in*>(&storage);
    in->sin_family = AF_INET;
    in->sin_port = htons(kAnyPort);
    std::memcpy(&in->sin_addr, target.octets.data(), 4);
    length = sizeof(sockaddr_in);
  } else {
    auto* in6 = reinterpret_cast<sockaddr_in6*>(&storage);
    in6->sin6_family = AF_INET6;
    in6->sin6_port = htons(kAnyPort);
    std::memcpy(&in6->sin6_addr, target.octets.data(), 16);
    length = sizeof(sockaddr_in6);
  }
  const UniqueFd socket(::socket(v4 ? AF_INET : AF_INET6, SOCK_DGRAM | SOCK_CLOEXEC, 0));
  if (!socket) return std::nullopt;
  if (::connect(socket.get(), reinterpret_cast<const sockaddr*>(&storage), length) != 0) {
    return std::nullopt;
  }
  sockaddr_storage local{};
  socklen_t local_length = sizeof local;
  if (::getsockname(socket.get(), reinterpret_cast<sockaddr*>(&local), &local_length) != 0) {
    return std::nullopt;
  }
  auto ip = ip_of(reinterpret_cast<const sockaddr*>(&local));
  if (!ip || ip->family != target.family) return std::nullopt;
  return ip;
}

}  // namespace jvr_platform

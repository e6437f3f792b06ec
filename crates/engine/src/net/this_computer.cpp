#include "jvr_engine/net/this_computer.hpp"

#include <algorithm>

#include "jvr_engine/net/ip.hpp"

namespace jvr_engine::net {

bool is_this_computer(std::string_view host) {
  const auto first = host.find_first_not_of("[]");
  if (first == std::string_view::npos) return false;
  host = host.substr(first, host.find_last_not_of("[]") - first + 1);
  constexpr std::string_view kLocalhost = "localhost";
  if (std::ranges::equal(host, kLocalhost, [](char c, char l) {
        return (c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c) == l;
      })) {
    return true;
  }
  const auto ip = IpAddr::parse(host);
  return ip && ip->is_loopback();
}

}  // namespace jvr_engine::net

#pragma once
// The system's hosts file, whose names the resolver answers without asking a server.

#include <filesystem>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "jvr_engine/net/ip.hpp"

namespace jvr_engine::dns {

class HostsFile {
 public:
  HostsFile() = default;
  // A missing or unreadable file lists nothing.
  static HostsFile load(const std::filesystem::path& path);
  static HostsFile parse(std::string_view text);

  // The addresses listed for the name, IPv4 first; empty when it is not listed.
  std::vector<net::IpAddr> find(std::string_view host) const;

 private:
  std::map<std::string, std::vector<net::IpAddr>, std::less<>> names_;
};

std::filesystem::path system_hosts_path();

}  // namespace jvr_engine::dns

#include "hosts_file.hpp"

#include <algorithm>
#include <sstream>

#include "jvr_engine/dns/rules.hpp"
#include "kiln_os/regular_file.hpp"
#include "kiln_text/ascii.hpp"

namespace jvr_engine::dns {
namespace {

std::string normal_name(std::string_view name) {
  while (!name.empty() && name.back() == '.')
    name.remove_suffix(1);
  return kiln_text::ascii_lower(name);
}

}  // namespace

HostsFile HostsFile::load(const std::filesystem::path& path) {
  // Block lists make hosts files of tens of megabytes; a FIFO or a device in the file's place is
  // refused rather than waited on or read without end, and told.
  auto text = kiln_os::read_regular(path, kiln_os::bound::kStore);
  if (!text) {
    if (!text.error().is(std::errc::no_such_file_or_directory))
      kiln_os::tell_refused(path, text.error().message);
    return {};
  }
  return parse(*text);
}

HostsFile HostsFile::parse(std::string_view text) {
  HostsFile hosts;
  std::istringstream lines{std::string(text)};
  std::string line;
  while (std::getline(lines, line)) {
    if (auto hash = line.find('#'); hash != std::string::npos) line.resize(hash);
    std::istringstream fields(line);
    std::string address;
    if (!(fields >> address)) continue;
    // Zone-scoped addresses (fe80::1%eth0) cannot be dialled without their interface.
    auto ip = net::IpAddr::parse(address);
    if (!ip) continue;
    std::string name;
    while (fields >> name) {
      auto& listed = hosts.names_[normal_name(name)];
      if (std::find(listed.begin(), listed.end(), *ip) == listed.end()) listed.push_back(*ip);
    }
  }
  for (auto& [name, ips] : hosts.names_)
    ipv4_first(ips);
  return hosts;
}

std::vector<net::IpAddr> HostsFile::find(std::string_view host) const {
  auto it = names_.find(normal_name(host));
  if (it == names_.end()) return {};
  return it->second;
}

std::filesystem::path system_hosts_path() {
  return "/etc/hosts";
}

}  // namespace jvr_engine::dns

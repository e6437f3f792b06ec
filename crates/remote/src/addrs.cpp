/*
 * Turns the listen setting and the adapters' addresses into a sorted list without duplicates, and
 * judges which Host names a request may carry. The two halves share the bracket stripping and the
 * address parser, so an IPv6 literal is understood alike in a setting and in a header. For a
 * request, `host_of` first cuts the port from the header value and `host_allowed` then judges what
 * is left. Nothing is cached: the computer's name is looked up again whenever a check gets that
 * far.
 */
#include "jvr_remote/addrs.hpp"

#include <algorithm>
#include <cstdlib>
#include <iterator>

#include "kiln_os/regular_file.hpp"
#include "kiln_text/ascii.hpp"

namespace jvr_remote::addrs {
namespace {

// Each IPv6 address after every IPv4 one; octets compared in order within a family.
auto order_key(const IpAddr& ip) {
  std::array<std::uint8_t, 17> key{};
  if (const auto* v4 = ip.v4()) {
    std::copy(v4->octets.begin(), v4->octets.end(), key.begin() + 1);
  } else {
    key[0] = 1;
    std::copy(ip.v6()->octets.begin(), ip.v6()->octets.end(), key.begin() + 1);
  }
  return key;
}

// A host name is a line; whatever stands in the file's place is not waited on or read on.
std::optional<std::string> read_first_line(const char* path) {
  // The text comes back whole, line end included; `host_name` trims it.
  auto text = kiln_os::read_regular(path, kiln_os::bound::kMarker);
  if (!text) return std::nullopt;
  return std::move(*text);
}

bool is_unspecified(const IpAddr& ip) {
  return ip.v4() ? ip.v4()->is_unspecified() : ip.v6()->is_unspecified();
}

// Compares whole addresses, not networks: a neighbour in the same subnet is not held.
bool held(const IpAddr& ip, std::span<const jvr_engine::net::Adapter> adapters) {
  for (const auto& adapter : adapters) {
    if (ip.v4() && std::ranges::find(adapter.ipv4, *ip.v4()) != adapter.ipv4.end()) return true;
    if (ip.v6() && std::ranges::find(adapter.ipv6, *ip.v6()) != adapter.ipv6.end()) return true;
  }
  return false;
}

std::string_view without_brackets(std::string_view text) {
  // Brackets go whether paired or not, so "[fd12::5]" and "fd12::5" both give "fd12::5".
  while (text.starts_with('['))
    text.remove_prefix(1);
  while (text.ends_with(']'))
    text.remove_suffix(1);
  return text;
}

}  // namespace

bool less(const IpAddr& a, const IpAddr& b) {
  return order_key(a) < order_key(b);
}

std::vector<IpAddr> chosen(std::string_view listen,
                           std::span<const jvr_engine::net::Adapter> adapters) {
  listen = kiln_text::trim_ascii(listen);
  std::vector<IpAddr> found;
  if (listen.empty()) {
    for (const auto& adapter : adapters) {
      for (const auto& v4 : adapter.ipv4) {
        if (is_local_network(v4)) found.emplace_back(v4);
      }
      for (const auto& v6 : adapter.ipv6) {
        if (is_local_network(v6)) found.emplace_back(v6);
      }
    }
  } else if (auto ip = IpAddr::parse(without_brackets(listen))) {
    if (is_unspecified(*ip)) return {};
    // Loopback is accepted without asking the adapters, since their lists need not contain it.
    if (ip->is_loopback() || held(*ip, adapters)) return {*ip};
    return {};
  } else {
    for (const auto& adapter : adapters) {
      // A named adapter gives all its addresses, public ones too: the private-network filter
      // applies just to the empty setting. Several adapters of one name are joined.
      if (!kiln_text::same_ascii(adapter.name, listen)) continue;
      for (const auto& v4 : adapter.ipv4)
        found.emplace_back(v4);
      for (const auto& v6 : adapter.ipv6)
        found.emplace_back(v6);
    }
  }
  std::ranges::sort(found, less);
  // `unique` drops neighbours only, so the sort has to come first; an address that two adapters
  // report is then kept once.
  found.erase(std::unique(found.begin(), found.end()), found.end());
  return found;
}

bool is_local_network(const IpAddr& ip) {
  if (const auto* v4 = ip.v4()) {
    const auto& o = v4->octets;
    return o[0] == 10 || (o[0] == 172 && o[1] >= 16 && o[1] <= 31) || (o[0] == 192 && o[1] == 168);
  }
  return ip.v6()->is_unique_local();
}

std::uint8_t rank(const IpAddr& ip) {
  if (ip.is_loopback()) return 5;
  const auto* v4 = ip.v4();
  if (!v4) return 4;
  const auto& o = v4->octets;
  if (o[0] == 192) return 0;
  if (o[0] == 10) return 1;
  if (o[0] == 172 && o[1] >= 16 && o[1] <= 31) return 2;
  return 3;
}

std::optional<std::string> host_name() {
  std::optional<std::string> source;
  // The first source that answers is used alone: when its name is then refused below, the later
  // ones are not tried.
  if (const char* set = std::getenv("COMPUTERNAME")) {
    source = set;
  } else if (auto kernel = read_first_line("/proc/sys/kernel/hostname")) {
    source = std::move(kernel);
  } else {
    source = read_first_line("/etc/hostname");
  }
  if (!source) return std::nullopt;
  std::string name = kiln_text::ascii_lower(kiln_text::trim_ascii(*source));
  // 63 characters, the longest label DNS allows, still pass.
  if (name.empty() || name.size() >= 64) return std::nullopt;
  return name;
}

std::string host_of(std::string_view value) {
  value = kiln_text::trim_ascii(value);
  if (value.starts_with('[')) {
    // The colons inside the brackets belong to the address, so the port is whatever follows the
    // closing one: "[fd12::5]:8463" gives "[fd12::5]". Without a closing bracket the value is
    // returned whole.
    const auto close = value.find(']');
    return std::string(close == std::string_view::npos ? value : value.substr(0, close + 1));
  }
  const auto colon = value.rfind(':');
  if (colon != std::string_view::npos) {
    const auto port = value.substr(colon + 1);
    // Cut only before digits: "nas:8463" gives "nas", while "nas:web" stays whole and then has to
    // match as a name.
    if (std::ranges::all_of(port, [](char c) { return c >= '0' && c <= '9'; })) {
      return std::string(value.substr(0, colon));
    }
  }
  return std::string(value);
}

bool host_allowed(std::string_view host, std::span<const std::string> extra) {
  // A fully qualified name may end in a dot: "nas.local." is compared as "nas.local".
  while (host.ends_with('.'))
    host.remove_suffix(1);
  const std::string h = kiln_text::ascii_lower(host);
  if (IpAddr::parse(without_brackets(h))) return true;
  if (h == "localhost") return true;
  for (const auto& name : extra) {
    if (kiln_text::same_ascii(h, name)) return true;
  }
  // Left to the end because it may read a file; the checks above need only what is in memory.
  if (auto name = host_name()) {
    for (std::string_view suffix : {"", ".local", ".lan", ".home", ".home.arpa", ".localdomain"}) {
      if (h == *name + std::string(suffix)) return true;
    }
  }
  return false;
}

}  // namespace jvr_remote::addrs

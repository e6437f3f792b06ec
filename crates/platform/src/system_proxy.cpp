#include "jvr_platform/system_proxy.hpp"

#include <arpa/inet.h>

#include <algorithm>
#include <array>
#include <charconv>
#include <cstdlib>
#include <cstring>

#include "kiln_text/ascii.hpp"

namespace jvr_platform {
namespace {

using kiln_text::ascii_lower;

std::optional<std::string> variable(const std::string& name) {
  const char* value = std::getenv(name.c_str());
  if (value == nullptr || *value == '\0') return std::nullopt;
  return std::string(value);
}

// A variable in lower case, else in upper case.
std::optional<std::string> either_case(const std::string& name) {
  if (auto v = variable(name)) return v;
  return variable(kiln_text::ascii_upper(name));
}

struct Ip {
  int family = 0;
  std::array<unsigned char, 16> bytes{};
  int bits = 0;
};

std::optional<Ip> parse_ip(std::string_view text) {
  std::string s(text);
  if (s.size() >= 2 && s.front() == '[' && s.back() == ']') s = s.substr(1, s.size() - 2);
  Ip ip;
  if (inet_pton(AF_INET, s.c_str(), ip.bytes.data()) == 1) {
    ip.family = AF_INET;
    ip.bits = 32;
    return ip;
  }
  if (inet_pton(AF_INET6, s.c_str(), ip.bytes.data()) == 1) {
    ip.family = AF_INET6;
    ip.bits = 128;
    return ip;
  }
  return std::nullopt;
}

bool in_range(const Ip& host, const Ip& net, int bits) {
  if (host.family != net.family || bits < 0 || bits > host.bits) return false;
  for (int i = 0; i < bits; ++i) {
    int mask = 0x80 >> (i % 8);
    if ((host.bytes[i / 8] & mask) != (net.bytes[i / 8] & mask)) return false;
  }
  return true;
}

bool entry_matches(std::string_view entry, std::string_view host, const std::optional<Ip>& ip) {
  if (entry == "*") return true;
  if (ip) {
    std::string_view net = entry;
    std::optional<int> bits;
    if (auto slash = entry.find('/'); slash != std::string_view::npos) {
      int n = 0;
      auto tail = entry.substr(slash + 1);
      auto [end, ec] = std::from_chars(tail.data(), tail.data() + tail.size(), n);
      if (ec != std::errc() || end != tail.data() + tail.size()) return false;
      bits = n;
      net = entry.substr(0, slash);
    }
    auto parsed = parse_ip(net);
    if (!parsed) return false;
    return in_range(*ip, *parsed, bits ? *bits : parsed->bits);
  }
  if (!entry.empty() && entry.front() == '.') entry.remove_prefix(1);
  if (!host.empty() && host.back() == '.') host.remove_suffix(1);
  if (entry.empty() || host.size() < entry.size()) return false;
  if (host.size() == entry.size()) return host == entry;
  return host.ends_with(entry) && host[host.size() - entry.size() - 1] == '.';
}

}  // namespace

bool no_proxy_matches(std::string_view list, std::string_view host) {
  std::string name = ascii_lower(host);
  auto ip = parse_ip(name);
  std::string all = ascii_lower(list);
  std::size_t at = 0;
  while (at <= all.size()) {
    std::size_t end = all.find_first_of(", \t", at);
    if (end == std::string::npos) end = all.size();
    std::string_view entry = std::string_view(all).substr(at, end - at);
    if (!entry.empty() && entry_matches(entry, name, ip)) return true;
    at = end + 1;
  }
  return false;
}

std::optional<std::string> system_proxy(std::string_view scheme, std::string_view host) {
  if (auto list = either_case("no_proxy"); list && no_proxy_matches(*list, host)) {
    return std::nullopt;
  }
  std::string s = ascii_lower(scheme);
  std::optional<std::string> proxy =
      s == "http" ? variable("http_proxy") : either_case(s + "_proxy");
  if (!proxy) proxy = either_case("all_proxy");
  if (!proxy) return std::nullopt;
  if (proxy->find("://") == std::string::npos) *proxy = "http://" + *proxy;
  return proxy;
}

}  // namespace jvr_platform

#include "jvr_engine/dns/preset.hpp"

#include <utility>
#include <vector>

#include "kiln_text/ascii.hpp"

namespace jvr_engine::dns {
namespace {

constexpr std::array<Preset, 5> kPresets = {{
    {"cloudflare",
     "Cloudflare",
     {"1.1.1.1", "1.0.0.1", "2606:4700:4700::1111", "2606:4700:4700::1001"},
     "cloudflare-dns.com",
     "https://cloudflare-dns.com/dns-query"},
    {"google",
     "Google",
     {"8.8.8.8", "8.8.4.4", "2001:4860:4860::8888", "2001:4860:4860::8844"},
     "dns.google",
     "https://dns.google/dns-query"},
    {"quad9",
     "Quad9",
     {"9.9.9.9", "149.112.112.112", "2620:fe::fe", "2620:fe::9"},
     "dns.quad9.net",
     "https://dns.quad9.net/dns-query"},
    {"adguard",
     "AdGuard",
     {"94.140.14.14", "94.140.15.15", "2a10:50c0::ad1:ff", "2a10:50c0::ad2:ff"},
     "dns.adguard-dns.com",
     "https://dns.adguard-dns.com/dns-query"},
    // The configuration id becomes the path, so the address has none.
    {"nextdns",
     "NextDNS",
     {"45.90.28.0", "45.90.30.0", "2a07:a8c0::", "2a07:a8c1::"},
     "dns.nextdns.io",
     "https://dns.nextdns.io"},
}};

}  // namespace

std::span<const Preset> presets() {
  return kPresets;
}

const Preset* Preset::by_id(std::string_view id) {
  for (const auto& preset : kPresets) {
    if (preset.id == id) return &preset;
  }
  return nullptr;
}

DnsChoice Preset::choice(DnsTransport transport, std::string_view nextdns_id, bool fallback,
                         std::string label) const {
  std::vector<net::IpAddr> kept;
  for (auto text : addresses) {
    if (auto ip = net::IpAddr::parse(text)) kept.push_back(*ip);
  }
  const std::string_view trimmed = kiln_text::trim_ascii(nextdns_id);
  const bool with_id = id == "nextdns" && !trimmed.empty();

  auto at_port = [&](std::uint16_t port) {
    std::vector<net::SocketAddr> servers;
    for (const auto& ip : kept)
      servers.push_back(net::SocketAddr{ip.to_string(), port});
    return servers;
  };

  DnsChoice choice;
  switch (transport) {
    case DnsTransport::Plain:
      choice.kind = DnsKind::Plain{at_port(53)};
      break;
    case DnsTransport::Tls: {
      std::string name =
          with_id ? std::string(trimmed) + "." + std::string(tls_name) : std::string(tls_name);
      choice.kind = DnsKind::Tls{std::move(name), at_port(853)};
      break;
    }
    case DnsTransport::Https: {
      std::string address = with_id ? std::string(doh_address) + "/" + std::string(trimmed)
                                    : std::string(doh_address);
      choice.kind = DnsKind::Https{std::move(address), std::move(kept)};
      break;
    }
  }
  choice.label = std::move(label);
  choice.fallback = fallback;
  return choice;
}

}  // namespace jvr_engine::dns

/*
 * Turns the DNS options into a DnsChoice, or into a translated sentence saying what is wrong with
 * them. The mode picks the transport, then a known provider id picks a preset; without one, the
 * typed servers and names are checked for that transport. Settings::dns runs the same checks on
 * the stored members but drops the sentence and uses the system's DNS when they fail.
 */
#include "jvr_engine/dns/preset.hpp"
#include "kiln_i18n/fill.hpp"
#include "kiln_text/ascii.hpp"
#include "kiln_text/hex.hpp"
#include "skerrydownloadmanager/i18n/i18n.hpp"
#include "skerrydownloadmanager/settings/network.hpp"

namespace skerrydownloadmanager::settings {
namespace {

using jvr_engine::dns::DnsChoice;
using jvr_engine::dns::DnsKind;
using jvr_engine::net::SocketAddr;

using Choice = std::expected<DnsChoice, std::string>;

// The pattern is translated before the values go in, so the text looked up is the same whatever
// was typed. The result converts to both expected types used here, as both carry a string error.
std::unexpected<std::string> fails(std::string_view text,
                                   std::initializer_list<kiln_i18n::Pair> pairs = {}) {
  return std::unexpected(kiln_i18n::fill(i18n::t(text), pairs));
}

bool six_hex_digits(std::string_view id) {
  if (id.size() != 6) return false;
  for (char c : id)
    if (kiln_text::hex_value(c) < 0) return false;
  return true;
}

// The servers typed, or the sentence for the first piece that is no address.
std::expected<std::vector<SocketAddr>, std::string> servers_of(std::string_view text,
                                                               std::uint16_t port,
                                                               bool may_be_empty) {
  auto servers = jvr_engine::dns::parse_servers(text, port);
  if (!servers) return fails("\"{what}\" isn't an IP address.", {{"what", servers.error()}});
  if (servers->empty() && !may_be_empty) return fails("Type at least one server address.");
  return servers;
}

}  // namespace

DnsChoice system_dns() {
  return DnsChoice{DnsKind(DnsKind::System{}), "", false};
}

Choice dns_choice(std::uint32_t mode, std::string_view provider, std::string_view servers,
                  std::string_view tls_name, std::string_view doh_address,
                  std::string_view nextdns_id, bool fallback) {
  // A mode outside 1 to 3, 0 included, means the system's DNS and is no error. The test also keeps
  // mode - 1 within kWays below.
  if (mode < 1 || mode > 3) return system_dns();
  constexpr std::string_view kWays[] = {"plain DNS", "DNS over TLS", "DNS over HTTPS"};
  const std::string how(i18n::t(kWays[mode - 1]));

  if (const auto* preset = jvr_engine::dns::Preset::by_id(provider)) {
    if (preset->id == "nextdns" && mode == 1) {
      return fails("{name} isn't offered as {how}.", {{"name", preset->label}, {"how", how}});
    }
    const auto id = kiln_text::trim_ascii(nextdns_id);
    if (!id.empty() && !six_hex_digits(id)) {
      return fails("A NextDNS configuration ID is six letters and digits (0-9, a-f).");
    }
    // The transport is cast from mode - 1, so DnsTransport must keep the order of kWays: 0 plain,
    // 1 TLS, 2 HTTPS. The typed servers, certificate name and https address play no part once a
    // preset is found.
    return preset->choice(static_cast<jvr_engine::dns::DnsTransport>(mode - 1), nextdns_id,
                          fallback, std::string(preset->label) + " (" + how + ")");
  }

  const std::string label = kiln_i18n::fill(i18n::t("your DNS ({how})"), {{"how", how}});
  if (mode == 1) {
    auto list = servers_of(servers, 53, false);
    if (!list) return std::unexpected(std::move(list.error()));
    return DnsChoice{DnsKind::Plain{std::move(*list)}, label, fallback};
  }
  if (mode == 2) {
    auto list = servers_of(servers, 853, false);
    if (!list) return std::unexpected(std::move(list.error()));
    const auto name = kiln_text::trim_ascii(tls_name);
    if (name.empty()) return fails("Type the name the server's certificate shows.");
    return DnsChoice{DnsKind::Tls{std::string(name), std::move(*list)}, label, fallback};
  }
  const auto address = kiln_text::trim_ascii(doh_address);
  if (address.size() < 8 || !address.starts_with("https://") ||
      !jvr_engine::url::Url::parse(address)) {
    return fails("Type the server's https:// address.");
  }
  // Servers are optional here, since the address already names the host. Port 0 is only a filler:
  // the loop below keeps each server's IP and drops its port.
  auto list = servers_of(servers, 0, true);
  if (!list) return std::unexpected(std::move(list.error()));
  std::vector<jvr_engine::net::IpAddr> ips;
  for (const auto& server : *list)
    if (auto ip = jvr_engine::net::IpAddr::parse(server.ip)) ips.push_back(*ip);
  return DnsChoice{DnsKind::Https{std::string(address), std::move(ips)}, label, fallback};
}

DnsChoice Settings::dns() const {
  auto choice = dns_choice(dns_mode, dns_provider, dns_servers, dns_tls_name, dns_doh_url,
                           dns_nextdns_id, dns_fallback);
  return choice ? std::move(*choice) : system_dns();
}

}  // namespace skerrydownloadmanager::settings

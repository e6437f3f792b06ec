#pragma once
// The network choices derived from the settings (DNS, proxy, SOCKS5, site logins, user agent)
// and the values published for the program's own fetches.

#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "jvr_engine/dns/choice.hpp"
#include "jvr_engine/download/options.hpp"
#include "jvr_engine/download/proxy.hpp"
#include "jvr_engine/net/route.hpp"
#include "jvr_engine/url/url.hpp"
#include "skerrydownloadmanager/settings/settings.hpp"

namespace skerrydownloadmanager::settings {

// The DNS choice of the DNS keys, or the sentence that says what is wrong with them. Modes:
// 1 plain, 2 over TLS, 3 over HTTPS; any other is the system's resolver.
std::expected<jvr_engine::dns::DnsChoice, std::string> dns_choice(
    std::uint32_t mode, std::string_view provider, std::string_view servers,
    std::string_view tls_name, std::string_view doh_address, std::string_view nextdns_id,
    bool fallback);

// The system's resolver, unlabelled.
jvr_engine::dns::DnsChoice system_dns();

// The stored user agent to keep: the old default agent means the automatic one (empty).
std::string automatic_agent(std::string stored);

// Publishing for the program's own fetches; each replaces the value only when it differs.
void share_proxy(const jvr_engine::download::Proxy& proxy);
void share_dns(const jvr_engine::dns::DnsChoice& dns);
void share_route(const jvr_engine::net::Route& route);
// What is published; none before the first publication.
std::optional<jvr_engine::download::Proxy> own_proxy();
std::optional<jvr_engine::dns::DnsChoice> own_dns();
jvr_engine::net::Route own_route();
// Options for the program's own fetches: the published proxy, DNS and route, else the
// system's proxy and resolver and no route.
jvr_engine::download::Options own_net();

}  // namespace skerrydownloadmanager::settings

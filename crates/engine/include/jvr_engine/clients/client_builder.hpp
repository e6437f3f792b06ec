#pragma once
// HTTP client settings tied to a DNS choice and an adapter route. Brings Asio with it. Part of
// the network layer's interface, apart from it because it ties together the resolver and the
// HTTP client, which sit above the addresses, proxies and routes.

#include <expected>
#include <memory>
#include <string_view>

#include "jvr_engine/dns/choice.hpp"
#include "jvr_engine/http/client.hpp"
#include "jvr_engine/net/choose_proxy.hpp"
#include "jvr_engine/net/net_error.hpp"
#include "jvr_engine/net/route.hpp"

namespace jvr_engine::dns {
class Resolver;
}

namespace jvr_engine::net {

// The client's name look-up through the engine's resolver.
http::ResolveHook resolve_hook(std::shared_ptr<const dns::Resolver> resolver);

// The client settings that carry out the choice (without the login, which is the setting's).
http::ClientConfig with_proxy(http::ClientConfig builder, const ProxyChoice& choice);

// The TLS set-up and the adapter binding: with a bound route every new socket binds to the
// adapter, unless `unbound` (the peer is on this computer).
std::expected<http::ClientConfig, NetError> bind_client(http::ClientConfig builder,
                                                        const Route& route, bool unbound);

// Settings for other subsystems' clients: the engine's resolver for the choice and the route,
// the proxy from `proxy` for the address, and the binding. The caller adds its own settings.
std::expected<http::ClientConfig, std::variant<NetError, UnusableProxy>> client_builder(
    dns::DnsChoice dns, Route route, std::string_view address,
    const ProxyFrom& proxy = {ProxyFrom::System{}});

}  // namespace jvr_engine::net

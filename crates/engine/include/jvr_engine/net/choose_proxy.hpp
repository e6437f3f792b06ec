#pragma once
// Which proxy carries a client's requests: the one decision behind every client the engine and
// the other subsystems build.

#include <expected>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "jvr_engine/net/net_error.hpp"
#include "jvr_engine/net/route.hpp"
#include "jvr_engine/url/url.hpp"

namespace jvr_engine::net {

// Where the proxy comes from, as a proxy setting leaves it to choose.
struct ProxyFrom {
  struct Direct {};
  // The system's proxy for the address.
  struct System {};
  struct Fixed {
    std::string url;
    bool http = false;   // takes plain-HTTP addresses
    bool https = false;  // takes HTTPS addresses
  };
  // A proxy auto-config answer in its order, none standing for DIRECT. The first usable entry
  // wins; without one the system's proxy is used.
  struct Listed {
    std::vector<std::optional<std::string>> routes;
  };
  std::variant<Direct, System, Fixed, Listed> from;
};

struct ProxyChoice {
  std::optional<std::string> via;  // every request of the schemes below goes through it
  bool http = true;
  bool https = true;
  bool ask_system = false;  // no adapter chosen: each request asks the system for its proxy
  bool proxied = false;     // the address itself goes through a proxy
  bool local = false;       // a proxy on this computer carries every request
  bool unbound = false;     // sockets skip the adapter: nothing they reach leaves this computer
};

// The chosen proxy's address is not one the client can use. Said without the address: it may
// carry a password.
struct UnusableProxy {
  std::string text() const { return "the proxy address is not usable"; }
};
using ProxyRefusal = std::variant<NetError, UnusableProxy>;

// Whether the HTTP client can use the text as a proxy address: an http, https, socks4(a) or
// socks5(h) address with a host.
bool usable_proxy(std::string_view text);

// Asks the system's settings at most once, and only when the choice needs them.
using SystemProxy = std::function<std::optional<std::string>()>;

std::expected<ProxyChoice, ProxyRefusal> choose_proxy(const ProxyFrom& from,
                                                      const url::Url& address, const Route& route,
                                                      const SystemProxy& system);

// The system's proxy for the address, for `choose_proxy`.
SystemProxy system_proxy_of(const url::Url& address);

}  // namespace jvr_engine::net

/*
 * Decides for one address and route whether requests use a proxy, which one, and whether they may
 * go out without being bound to the adapter. choose_proxy lets a Chooser visit the configured
 * source and fill in a ProxyChoice, then settles the unbound flag from the outcome. Along the way
 * the system's proxy is asked at most once, through a caching wrapper.
 */
#include "jvr_engine/net/choose_proxy.hpp"

#include <cctype>

#include "jvr_engine/net/ip.hpp"
#include "jvr_engine/net/system_proxy.hpp"
#include "jvr_engine/net/this_computer.hpp"

namespace jvr_engine::net {
namespace {

// Keeps references to its arguments, which must outlive it, and gathers its answer in out_, so an
// object serves a single visit.
class Chooser {
 public:
  Chooser(const url::Url& address, const Route& route, const SystemProxy& system)
      : address_(address), route_(route), system_(system) {}

  std::expected<ProxyChoice, ProxyRefusal> operator()(const ProxyFrom::Direct&) { return out_; }

  std::expected<ProxyChoice, ProxyRefusal> operator()(const ProxyFrom::System&) {
    if (auto refused = use_system()) return std::unexpected(std::move(*refused));
    return out_;
  }

  std::expected<ProxyChoice, ProxyRefusal> operator()(const ProxyFrom::Fixed& fixed) {
    if (!fixed.http && !fixed.https) return out_;
    if (auto refused = take(fixed.url, fixed.http && fixed.https)) {
      return std::unexpected(std::move(*refused));
    }
    out_.http = fixed.http;
    out_.https = fixed.https;
    // Speaks for the scheme of this address only: with just fixed.http set, an https address is
    // not proxied although via is filled in.
    out_.proxied = address_.scheme() == "https" ? fixed.https : fixed.http;
    return out_;
  }

  std::expected<ProxyChoice, ProxyRefusal> operator()(const ProxyFrom::Listed& listed) {
    for (const auto& entry : listed.routes) {
      // An empty entry means a direct connection and ends the search. Unusable entries are
      // skipped, but the first usable one decides, even if the route then refuses it. The system
      // is asked only when the list runs out.
      if (!entry) return out_;
      if (!usable_proxy(*entry)) continue;
      if (auto refused = take(*entry, true)) return std::unexpected(std::move(*refused));
      out_.proxied = true;
      return out_;
    }
    return (*this)(ProxyFrom::System{});
  }

 private:
  // A proxy the route must reach; `every`: it carries every request, whatever the scheme.
  std::optional<ProxyRefusal> take(const std::string& text, bool every) {
    if (auto parsed = url::Url::parse(text)) {
      if (is_this_computer(parsed->host())) {
        // A local proxy for one scheme only does not count, as the other requests still go out
        // directly and need the adapter.
        out_.local = out_.local || every;
      } else if (auto ip = IpAddr::parse(parsed->host_name())) {
        // Only literal addresses can be checked against the route here; a host name passes without
        // a check.
        if (auto ok = route_.check(*ip); !ok) return ok.error();
      }
    }
    if (!usable_proxy(text)) return UnusableProxy{};
    out_.via = text;
    return std::nullopt;
  }

  std::optional<ProxyRefusal> use_system() {
    if (route_.is_any()) {
      // Each request may go elsewhere after a redirect; the client asks for every one.
      out_.ask_system = true;
      out_.proxied = system_().has_value();
      return std::nullopt;
    }
    auto proxy = system_();
    if (!proxy) return std::nullopt;
    if (auto refused = take(*proxy, true)) return refused;
    out_.proxied = true;
    return std::nullopt;
  }

  const url::Url& address_;
  const Route& route_;
  const SystemProxy& system_;
  ProxyChoice out_;
};

}  // namespace

std::expected<ProxyChoice, ProxyRefusal> choose_proxy(const ProxyFrom& from,
                                                      const url::Url& address, const Route& route,
                                                      const SystemProxy& system) {
  // The outer optional says whether the system was asked, the inner one whether it named a proxy,
  // so a "none" is remembered too.
  std::optional<std::optional<std::string>> asked;
  SystemProxy once = [&]() -> std::optional<std::string> {
    // An empty function counts as a system without a proxy.
    if (!asked) asked = system ? system() : std::nullopt;
    return *asked;
  };
  Chooser chooser(address, route, once);
  auto chosen = std::visit(chooser, from.from);
  if (!chosen) return chosen;
  // A peer on this computer is reached without the adapter, unless a chosen proxy elsewhere
  // carries the requests.
  const bool direct = std::holds_alternative<ProxyFrom::Direct>(from.from) ||
                      std::holds_alternative<ProxyFrom::System>(from.from);
  chosen->unbound = chosen->local || (direct && is_this_computer(address.host()));
  return chosen;
}

SystemProxy system_proxy_of(const url::Url& address) {
  // Holds its own copy of the text, so the function may outlive the address.
  return [text = address.str()] { return system_proxy(text); };
}

bool usable_proxy(std::string_view text) {
  auto parsed = url::Url::parse(text);
  if (!parsed || parsed->host().empty() || parsed->opaque()) return false;
  // Our URL parser is lenient with hosts; curl is not.
  std::string_view host = parsed->host_name();
  // Literal addresses skip the character test, which the colons of an IPv6 address would fail.
  if (!IpAddr::parse(host)) {
    for (char c : host) {
      // isalnum is undefined for negative values, which a plain char can have, hence the cast.
      if (!std::isalnum(static_cast<unsigned char>(c)) && c != '-' && c != '.' && c != '_') {
        return false;
      }
    }
  }
  const auto& s = parsed->scheme();
  return s == "http" || s == "https" || s == "socks4" || s == "socks4a" || s == "socks5" ||
         s == "socks5h";
}

}  // namespace jvr_engine::net

/*
 * Works out from the stored options which proxy a download uses, and which user agent counts as
 * the user's own. Mode 1 is the system's proxy, 2 a script looked up in the pacfetch table and 3 a
 * typed host; any other mode, or 3 with a blank host, leaves the choice to the browser flag and
 * then to no proxy. socks5_proxy reads the same typed fields but builds a single URL with the
 * login inside.
 */
#include "kiln_i18n/fill.hpp"
#include "kiln_text/ascii.hpp"
#include "skerrydownloadmanager/i18n/i18n.hpp"
#include "skerrydownloadmanager/pacfetch/table.hpp"
#include "skerrydownloadmanager/settings/network.hpp"

namespace skerrydownloadmanager::settings {
namespace {

using kiln_text::ascii_lower;

using jvr_engine::download::Proxy;

// Decimal digits after at most one "+", at most 65535.
std::optional<std::uint16_t> port_number(std::string_view text) {
  if (text.starts_with('+')) text.remove_prefix(1);
  // Five digits keep n at 99999 or below, so it can't overflow. "65536" passes here and is stopped
  // by the range test after the loop.
  if (text.empty() || text.size() > 5) return std::nullopt;
  std::uint32_t n = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return std::nullopt;
    n = n * 10 + static_cast<std::uint32_t>(c - '0');
  }
  if (n > 65535) return std::nullopt;
  return static_cast<std::uint16_t>(n);
}

constexpr std::string_view kLegacyAgent =
    "Mozilla/5.0 (Windows NT 6.1; Trident/7.0; rv:11.0) like Gecko";

}  // namespace

Proxy Settings::proxy() const {
  const auto host = kiln_text::trim_ascii(proxy_host);
  if (proxy_mode == 1) return Proxy::System{};
  if (proxy_mode == 2) {
    // Not fetched yet, or the fetch failed: the system's proxy meanwhile.
    if (auto script = pacfetch::script_for(proxy_script)) return Proxy::Pac{std::move(script)};
    return Proxy::System{};
  }
  if (proxy_mode == 3 && !host.empty()) {
    // A bare host is taken as an http proxy; one that names a scheme keeps it.
    std::string address = host.find("://") != std::string_view::npos
                              ? std::string(host)
                              : "http://" + std::string(host);
    if (const auto port = kiln_text::trim_ascii(proxy_port); !port.empty())
      address += ":" + std::string(port);
    std::optional<std::pair<std::string, std::string>> login;
    // The user name decides whether there is a login: a password alone is left out.
    if (!proxy_user.empty()) login.emplace(proxy_user, proxy_pass);
    return Proxy::Manual{std::move(address), std::move(login), proxy_http, proxy_https};
  }
  if (proxy_from_browser) return Proxy::System{};
  return Proxy::None{};
}

std::optional<std::string> Settings::socks5_proxy() const {
  const auto host = kiln_text::trim_ascii(proxy_host);
  const auto sep = host.find("://");
  if (proxy_mode != 3 || sep == std::string_view::npos) return std::nullopt;
  const std::string scheme = ascii_lower(host.substr(0, sep));
  if (scheme != "socks5" && scheme != "socks5h") return std::nullopt;
  const auto parsed = jvr_engine::url::Url::parse(scheme + std::string(host.substr(sep)));
  if (!parsed) return std::nullopt;

  // A typed port wins over the one in the host. Text that is no port number leaves the host's own
  // port in place.
  std::optional<std::uint16_t> port = parsed->port();
  if (const auto typed = kiln_text::trim_ascii(proxy_port); !typed.empty()) {
    if (auto n = port_number(typed)) port = n;
  }
  std::string text = parsed->scheme() + "://";
  // The typed login replaces one inside the host. It is percent-encoded because a raw "@" or ":"
  // in it would shift where the URL's parts begin.
  if (!proxy_user.empty()) {
    text += jvr_engine::url::percent_encode(proxy_user) + ":" +
            jvr_engine::url::percent_encode(proxy_pass) + "@";
  } else if (!parsed->username().empty() || parsed->password()) {
    text += parsed->username();
    if (parsed->password()) text += ":" + *parsed->password();
    text += "@";
  }
  text += parsed->host();
  if (port) text += ":" + std::to_string(*port);
  text += parsed->path();
  if (parsed->query()) text += "?" + *parsed->query();
  while (text.ends_with('/'))
    text.pop_back();
  return text;
}

std::optional<std::string_view> Settings::own_user_agent(std::string_view user_agent) {
  const auto agent = kiln_text::trim_ascii(user_agent);
  // The view returned points into the caller's text, which must outlive it.
  if (agent.empty() || agent == kLegacyAgent) return std::nullopt;
  return agent;
}

// Compares the trimmed text but hands back the stored one as it was, blanks included. The settings
// reader calls this, so the old default becomes the empty text on loading.
std::string automatic_agent(std::string stored) {
  if (kiln_text::trim_ascii(stored) == kLegacyAgent) return {};
  return stored;
}

std::optional<std::string> Settings::browser_proxy_refused(bool extension_login) const {
  if (!proxy_from_browser || !extension_login) return std::nullopt;
  return std::string(
      i18n::t("the browser's proxy (a VPN or proxy extension) asks for a login only that "
              "extension has: use the VPN's own app, or choose its network adapter in Options → "
              "Proxy / Socks"));
}

}  // namespace skerrydownloadmanager::settings

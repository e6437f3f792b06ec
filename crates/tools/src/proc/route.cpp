#include <mutex>
#include <shared_mutex>

#include "jvr_engine/net/net_error.hpp"
#include "jvr_engine/pac/routes.hpp"
#include "jvr_engine/url/url.hpp"
#include "jvr_platform/system_proxy.hpp"
#include "jvr_tools/commands.hpp"
#include "jvr_tools/relay.hpp"

namespace jvr_tools::proc {
namespace {

struct Choices {
  std::shared_mutex lock;
  std::optional<jvr_engine::net::Route> route;
  jvr_engine::download::Proxy proxy;
  std::optional<jvr_engine::dns::DnsChoice> dns;
};

// What the controller last published, read by every command built for a helper.
Choices& choices() {
  static Choices value;
  return value;
}

template <class T>
bool replace(T& stored, const T& now) {
  {
    std::shared_lock lock(choices().lock);
    if (stored == now) return false;
  }
  std::unique_lock lock(choices().lock);
  stored = now;
  return true;
}

struct Running {
  std::mutex lock;
  std::unique_ptr<relay::Relay> relay;
};

// Started on first need and kept for the rest of the process.
Running& running() {
  static Running value;
  return value;
}

std::expected<std::string, std::error_code> relay_url() {
  std::lock_guard lock(running().lock);
  if (!running().relay) {
    auto started = relay::Relay::start([] {
      std::shared_lock read(choices().lock);
      return std::pair(choices().route, choices().dns);
    });
    if (!started) return std::unexpected(started.error());
    running().relay = std::move(*started);
  }
  return running().relay->url();
}

constexpr std::string_view proxy_variables[] = {"HTTP_PROXY", "HTTPS_PROXY", "ALL_PROXY",
                                                "http_proxy", "https_proxy", "all_proxy"};

void proxy_environment(Command& command, const std::string& url) {
  for (std::string_view name : proxy_variables)
    command.env.emplace_back(std::string(name), url);
  command.env.emplace_back("NO_PROXY", std::nullopt);
  command.env.emplace_back("no_proxy", std::nullopt);
}

std::string escaped(std::string_view text) {
  static constexpr char digits[] = "0123456789ABCDEF";
  std::string out;
  for (unsigned char c : text) {
    if (std::isalnum(c) || c == '-' || c == '.' || c == '_' || c == '~') {
      out += static_cast<char>(c);
    } else {
      out += '%';
      out += digits[c >> 4];
      out += digits[c & 15];
    }
  }
  return out;
}

// The proxy address with the login as its user information.
std::string with_login(const std::string& url, const std::pair<std::string, std::string>& login) {
  const auto scheme_end = url.find("://");
  const auto at = scheme_end == std::string::npos ? 0 : scheme_end + 3;
  return url.substr(0, at) + escaped(login.first) + ":" + escaped(login.second) + "@" +
         url.substr(at);
}

struct Decided {
  std::string url;
  bool login = false;
};

std::optional<Decided> decide_proxy(const jvr_engine::download::Proxy& proxy,
                                    const std::optional<jvr_engine::url::Url>& address) {
  const std::string scheme = address ? address->scheme() : "https";
  auto system = [&]() -> std::optional<Decided> {
    const auto found =
        jvr_platform::system_proxy(scheme, address ? address->host() : "example.com");
    if (!found) return std::nullopt;
    return Decided{*found, false};
  };
  if (proxy.get_if<jvr_engine::download::Proxy::System>()) return system();
  if (const auto* pac = proxy.get_if<jvr_engine::download::Proxy::Pac>()) {
    // Without an address, or without an answer of the script, the system's proxy serves.
    if (!address || !pac->script) return system();
    const auto routes = jvr_engine::pac::routes(*pac->script, address->str());
    if (!routes || routes->empty()) return system();
    if (const auto* via = routes->front().get_if<jvr_engine::pac::Route::Via>())
      return Decided{via->address, false};
    return std::nullopt;
  }
  if (const auto* manual = proxy.get_if<jvr_engine::download::Proxy::Manual>()) {
    if (!(scheme == "https" ? manual->https : manual->http)) return std::nullopt;
    if (manual->login) return Decided{with_login(manual->url, *manual->login), true};
    return Decided{manual->url, false};
  }
  return std::nullopt;
}

}  // namespace

void set_route(const std::optional<jvr_engine::net::Route>& route) {
  if (!replace(choices().route, route)) return;
  // Connections made through the old route end; their clients open new ones.
  std::lock_guard lock(running().lock);
  if (running().relay) running().relay->route_changed();
}
void set_proxy(const jvr_engine::download::Proxy& proxy) {
  replace(choices().proxy, proxy);
}
void set_dns(const std::optional<jvr_engine::dns::DnsChoice>& dns) {
  replace(choices().dns, dns);
}

std::optional<jvr_engine::net::Route> route() {
  std::shared_lock lock(choices().lock);
  return choices().route;
}

jvr_engine::download::Proxy proxy() {
  std::shared_lock lock(choices().lock);
  return choices().proxy;
}

Result<Args> through_adapter(Command& command, bool gallery_dl,
                             const std::optional<std::string>& address) {
  const auto now = route();
  if (now) {
    // The route names the adapter; the sentence is the network layer's.
    if (const auto* unavailable = now->get_if<jvr_engine::net::Route::Unavailable>()) {
      return std::unexpected(
          ProcError(ProcError::Adapter{jvr_engine::net::NetError::Down{unavailable->text}.text()}));
    }
    if (now->get_if<jvr_engine::net::Route::Bound>()) {
      const auto url = relay_url();
      if (!url)
        return std::unexpected(
            ProcError(ProcError::Start{"the network adapter's relay", url.error()}));
      // Only the environment: the relay's password must not stand on a command line.
      proxy_environment(command, *url);
      if (gallery_dl) return Args{};
      return Args{"--downloader",
                  "rtmp:ffmpeg",
                  "--downloader",
                  "ftp:ffmpeg",
                  "--downloader-args",
                  "ffmpeg_i:-protocol_whitelist file,crypto,data,http,https,tls,tcp,httpproxy",
                  "--break-match-filters",
                  "protocol!*=?rtsp & protocol!*=?mms"};
    }
  }
  std::optional<jvr_engine::url::Url> parsed;
  if (address) {
    if (auto url = jvr_engine::url::Url::parse(*address)) parsed = std::move(*url);
  }
  const auto decided = decide_proxy(proxy(), parsed);
  if (!decided) return Args{};
  if (decided->login) {
    proxy_environment(command, decided->url);
    return Args{};
  }
  return Args{"--proxy", decided->url};
}

}  // namespace jvr_tools::proc

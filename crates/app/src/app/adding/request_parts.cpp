// The request options of a download, gathered from the settings and the browser's details.
#include "skerrydownloadmanager/app/request_parts.hpp"

#include <algorithm>
#include <array>
#include <cctype>

#include "jvr_browser/capture.hpp"
#include "jvr_engine/agent/automatic.hpp"
#include "jvr_engine/download/request_building.hpp"
#include "jvr_engine/ftp/address.hpp"
#include "kiln_text/ascii.hpp"
#include "kiln_text/base64.hpp"
#include "skerrydownloadmanager/app/app.hpp"
#include "skerrydownloadmanager/debrid/route.hpp"
#include "skerrydownloadmanager/webmark/webmark.hpp"

namespace skerrydownloadmanager::app {
namespace {

namespace download = jvr_engine::download;
using jvr_engine::url::Url;

constexpr std::uint32_t kConnectionLimit = 32;
constexpr std::uint32_t kManyConnectionLimit = 128;

std::string origin_of(const Url& url) {
  std::string out = url.scheme() + "://" + url.host();
  if (url.port() && *url.port() != jvr_engine::url::default_port(url.scheme())) {
    out += ":" + std::to_string(*url.port());
  }
  return out;
}

void insert_valid(jvr_engine::http::Headers& headers, std::string_view name,
                  const std::optional<std::string>& value) {
  if (value && jvr_engine::http::valid_value(*value)) headers.append(name, *value);
}

}  // namespace

Agents agents_for(const std::optional<std::string>& request_agent, std::string_view agent_setting) {
  const auto own = settings::Settings::own_user_agent(agent_setting);
  Agents out;
  if (request_agent) {
    out.sent = *request_agent;
    out.retry = own ? std::string(*own) : std::string(download::kLegacyAgent);
  } else if (own) {
    out.sent = std::string(*own);
  } else {
    out.sent = jvr_engine::agent::automatic();
    out.automatic = true;
    out.retry = std::string(download::kLegacyAgent);
  }
  return out;
}

std::optional<std::string> sent_referrer(std::string_view referer, const Url& address) {
  auto from = Url::parse(referer);
  if (!from || (from->scheme() != "http" && from->scheme() != "https")) return std::nullopt;
  if (from->scheme() == "https" && address.scheme() == "http") return std::nullopt;
  const bool same_origin = from->scheme() == address.scheme() && from->host() == address.host() &&
                           from->port_or_default() == address.port_or_default();
  if (!same_origin) return origin_of(*from) + "/";
  std::string path = from->path().empty() ? "/" : from->path();
  if (from->query()) path += "?" + *from->query();
  return origin_of(*from) + path;
}

std::uint32_t connections_for(const settings::Settings& settings, const Url& address) {
  const std::string host = kiln_text::ascii_lower(address.host_name());
  std::uint32_t wanted = settings.max_connections;
  for (const auto& [site, count] : settings.conn_exceptions) {
    if (jvr_browser::capture::host_matches(host, site)) {
      wanted = count;
      break;
    }
  }
  const std::uint32_t limit = settings.many_connections ? kManyConnectionLimit : kConnectionLimit;
  return wanted == 0 ? 1 : std::min(wanted, limit);
}

download::Proxy proxy_for(const settings::Settings& settings, const jvr_ipc::Command& request) {
  if (settings.proxy_from_browser) {
    if (request.proxy) {
      return download::Proxy::Manual{*request.proxy, std::nullopt, true, true};
    }
    if (request.proxy_pac) {
      return download::Proxy::Pac{std::make_shared<const std::string>(*request.proxy_pac)};
    }
  }
  return settings.proxy();
}

std::optional<std::string> basic_auth(const model::Login& login) {
  std::string value = "Basic " + kiln_text::base64_encode(login.user + ":" + login.password);
  if (!jvr_engine::http::valid_value(value)) return std::nullopt;
  return value;
}

std::optional<model::Login> url_login(const Url& address) {
  if (!address.password()) return std::nullopt;
  return model::Login{jvr_engine::url::percent_decode(address.username()),
                      jvr_engine::url::percent_decode(*address.password())};
}

RequestParts App::request_parts(const Url& address, const std::optional<model::Login>& login,
                                const jvr_ipc::Command& request, bool direct) const {
  RequestParts out;
  std::optional<model::Login> used = login;
  if (!used) {
    if (auto site = settings::Settings::site_login(list.settings.site_logins, address)) {
      used = model::Login{site->first, site->second};
      out.site_login_in_clear = address.scheme() == "http";
    }
  }
  if (!used && jvr_engine::ftp::is_ftp(address)) used = url_login(address);
  if (used) insert_valid(out.headers, "Authorization", basic_auth(*used));

  std::optional<std::string> referrer;
  if (request.referer) referrer = sent_referrer(*request.referer, address);
  std::optional<std::string> content_type;
  if (request.post && request.post_type) content_type = request.post_type;
  insert_valid(out.headers, "Referer", referrer);
  insert_valid(out.headers, "Origin", request.origin);
  insert_valid(out.headers, "Cookie", request.cookies);
  insert_valid(out.headers, "Content-Type", content_type);

  download::Options& o = out.options;
  const Agents agents = agents_for(request.user_agent, list.settings.user_agent);
  o.user_agent = agents.sent;
  o.auto_agent = agents.automatic;
  o.retry_agent = agents.retry;
  o.connection_count = connections_for(list.settings, address);
  o.proxy = proxy_for(list.settings, request);
  o.dns = list.settings.dns();
  if (work.route) o.route = *work.route;
  o.unlocker = debrid_route().unlocker(address, direct);
  o.limiter = work.limiter;
  o.host_limits = work.host_limits;
  o.ignore_modified = list.settings.ignore_mtime;
  o.keep_server_time = list.settings.set_creation_date;
  o.ftp_passive = list.settings.ftp_passive;
  if (request.final_url) {
    auto final_url = Url::parse(*request.final_url);
    if (final_url && final_url->str() != address.str() && download::supported(*final_url)) {
      o.browser_url = std::move(*final_url);
    }
  }
  if (request.post) o.post = std::vector<std::uint8_t>(request.post->begin(), request.post->end());
  o.expected_type = request.mime;
  o.expected_size = request.size;
  o.title = request.video_title;
  o.mark_hook = webmark::mark_hook(address, request.referer);
  return out;
}

}  // namespace skerrydownloadmanager::app

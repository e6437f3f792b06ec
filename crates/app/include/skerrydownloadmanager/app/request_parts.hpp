#pragma once
// How the request of one start or probe looks and which network path it takes, decided from
// the settings and from what the browser handed over with the link.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "jvr_engine/download/options.hpp"
#include "jvr_engine/http/headers.hpp"
#include "jvr_engine/url/url.hpp"
#include "jvr_ipc/command.hpp"
#include "skerrydownloadmanager/model/item.hpp"
#include "skerrydownloadmanager/model/new_download.hpp"
#include "skerrydownloadmanager/settings/settings.hpp"

namespace skerrydownloadmanager::app {

using model::RequestParts;

// The agent sent, whether it is the automatic one, and the agent for asking again after a
// refusal.
struct Agents {
  std::string sent;
  bool automatic = false;
  std::optional<std::string> retry;
};
Agents agents_for(const std::optional<std::string>& request_agent, std::string_view agent_setting);

// The Referer a download sends for the browser's referrer: the whole address on the same
// origin, else only the origin; none for a referrer that is not http(s) or that would leak an
// https page to an http download.
std::optional<std::string> sent_referrer(std::string_view referer,
                                         const jvr_engine::url::Url& address);

// The connections a download of this address may open.
std::uint32_t connections_for(const settings::Settings& settings,
                              const jvr_engine::url::Url& address);

// The browser's proxy when the settings follow it, else the program's own.
jvr_engine::download::Proxy proxy_for(const settings::Settings& settings,
                                      const jvr_ipc::Command& request);

// "Basic " and the Base64 of "user:password"; none when that is no valid header value.
std::optional<std::string> basic_auth(const model::Login& login);

// The login written in an ftp address, only when it carries a password.
std::optional<model::Login> url_login(const jvr_engine::url::Url& address);

}  // namespace skerrydownloadmanager::app

// Keeping running downloads on the user's current proxy, DNS and network adapter choices.
#include <algorithm>
#include <functional>

#include "app/core/app_log.hpp"
#include "app/frame/waiting.hpp"
#include "jvr_engine/rt/runtime.hpp"
#include "jvr_tools/commands.hpp"
#include "kiln_i18n/fill.hpp"
#include "skerrydownloadmanager/app/app.hpp"
#include "skerrydownloadmanager/app/request_parts.hpp"
#include "skerrydownloadmanager/i18n/i18n.hpp"
#include "skerrydownloadmanager/model/job.hpp"
#include "skerrydownloadmanager/netwatch/netwatch.hpp"
#include "skerrydownloadmanager/settings/network.hpp"
#include "skerrydownloadmanager/settings/video_share.hpp"
#include "skerrydownloadmanager/torrents/host.hpp"

namespace skerrydownloadmanager::app {
namespace {

using jvr_engine::net::Route;

// Stops the running downloads that `affected` picks with the note; they wait for a usable
// route and then start again.
void stop_for_network(App& app, const std::string& note,
                      const std::function<bool(const model::Item&)>& affected) {
  for (auto& row : app.list.items) {
    if (!row.live || !affected(row)) continue;
    row.live->job.cancel();
    row.note(note);
    app.mark_changed(row);
    if (std::ranges::find(app.frames.waiting_for_adapter, row.id) ==
        app.frames.waiting_for_adapter.end()) {
      app.frames.waiting_for_adapter.push_back(row.id);
    }
    app.links.list_dirty = true;
  }
}

std::string changed_note() {
  return std::string(i18n::t("Stopped: the network settings changed; starting again"));
}

}  // namespace

void App::share_network_settings() {
  const jvr_engine::download::Proxy proxy = list.settings.proxy();
  settings::share_proxy(proxy);
  const jvr_engine::dns::DnsChoice dns = list.settings.dns();
  settings::share_dns(dns);
  jvr_tools::proc::set_proxy(proxy);
  jvr_tools::proc::set_dns(dns);
  settings::share_video_settings(list.settings);

  // The first tick only records the choices: every download so far started with them.
  const bool proxy_changed = work.proxy_in_force && *work.proxy_in_force != proxy;
  const bool dns_changed = work.dns_in_force && *work.dns_in_force != dns;
  work.proxy_in_force = proxy;
  work.dns_in_force = dns;
  if (!proxy_changed && !dns_changed) return;
  log().info("network settings: the {} changed", proxy_changed && dns_changed ? "proxy and DNS"
                                                 : proxy_changed              ? "proxy"
                                                                              : "DNS");
  stop_for_network(*this, changed_note(), [&](const model::Item& row) {
    // A download that runs through the browser's proxy keeps it.
    return dns_changed || proxy_for(list.settings, *row.request) == proxy;
  });
}

void App::network_adapter_tick() {
  if (!work.net_watch) return;
  const Route fresh = work.net_watch->route(list.settings.net_adapter);
  settings::share_route(fresh);
  jvr_tools::proc::set_route(fresh);

  // Before the first tick the downloads ran without a particular adapter.
  if (fresh != work.route.value_or(Route{})) {
    route_changed(fresh);
  } else if (!work.route) {
    work.route = fresh;
  }

  if (!work.route || work.route->get_if<Route::Unavailable>() || frames.waiting_for_adapter.empty())
    return;
  for (const std::uint64_t id : take_ended(frames.waiting_for_adapter, *this))
    start(id, false);
}

void App::route_changed(const Route& fresh) {
  const bool any_before = work.route.value_or(Route{}).is_any();
  work.route = fresh;
  log().info("network adapter: {}", netwatch::describe(fresh));
  std::string note;
  if (const auto* missing = fresh.get_if<Route::Unavailable>()) {
    note =
        kiln_i18n::fill(i18n::t("Stopped: {adapter} is not connected; it goes on when it is back"),
                        {{"adapter", missing->text}});
  } else {
    note = std::string(i18n::t("Stopped: the network adapter changed; starting again"));
  }
  stop_for_network(*this, note, [](const model::Item&) { return true; });
  // The session's sockets are bound to the old adapter's address: the next caller of the
  // torrent host starts it again on the new route.
  if (!(any_before && fresh.is_any()) && work.torrents && links.runtime) {
    log().info("torrents: the network adapter changed; a running session starts again on it");
    work.torrents->stop_now(links.runtime->executor());
  }
  links.list_dirty = true;
}

}  // namespace skerrydownloadmanager::app

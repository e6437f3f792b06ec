#include "skerrydownloadmanager/app/apply_options.hpp"

#include "jvr_platform/data_dir.hpp"
#include "skerrydownloadmanager/pacfetch/refresh.hpp"
#include "skerrydownloadmanager/regional/regional.hpp"
#include "skerrydownloadmanager/remote/remote.hpp"
#include "skerrydownloadmanager/root/offscreen.hpp"
#include "skerrydownloadmanager/settings/categories.hpp"
#include "skerrydownloadmanager/webmark/webmark.hpp"
#include "skerrydownloadmanager/win32/registration.hpp"

namespace skerrydownloadmanager::app {

void apply_options(App& app, settings::Settings merged) {
  // A portable copy leaves the desktop as it found it.
  const bool installed = !jvr_platform::portable_dir();
  if (installed && merged.launch_on_startup != app.list.settings.launch_on_startup)
    win32::set_run_at_startup(merged.launch_on_startup);
  if (installed && !offscreen() && merged.torrent_handler &&
      merged.torrent_handler != app.list.settings.torrent_handler)
    win32::set_torrent_handlers(*merged.torrent_handler);
  merged.publish_categories(settings::published_categories());
  app.list.settings = std::move(merged);
  regional::set(app.list.settings.regional);
  webmark::set(app.list.settings.mark_downloads);
  // Turning Click'n'Load off forgets the sites allowed while it was on.
  if (!app.list.settings.cnl_on) app.list.settings.cnl_sites.clear();
  if (app.list.settings.proxy_mode == 2 && app.links.runtime) {
    pacfetch::refresh(app.list.settings.proxy_script,
                      app.work.route.value_or(jvr_engine::net::Route{}), *app.links.runtime);
  }
  // The proxy, DNS and adapter choices need nothing here: the next tick publishes them.
  app.apply_speed_limit();
  // An unchanged configuration restarts nothing.
  if (app.work.remote) app.work.remote->apply(remote::config(app.list.settings));
  app.cnl_listen(app.list.settings.cnl_on);
  app.links.list_dirty = true;
}

}  // namespace skerrydownloadmanager::app

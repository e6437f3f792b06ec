#include "skerrydownloadmanager/app/apply_options.hpp"

#include "skerrydownloadmanager/app/webmark.hpp"
#include "skerrydownloadmanager/pacfetch/refresh.hpp"
#include "skerrydownloadmanager/regional/regional.hpp"
#include "skerrydownloadmanager/remote/remote.hpp"
#include "skerrydownloadmanager/settings/categories.hpp"

namespace skerrydownloadmanager::app {

void apply_options(App& app, settings::Settings merged) {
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
  app.links.list_dirty = true;
}

}  // namespace skerrydownloadmanager::app

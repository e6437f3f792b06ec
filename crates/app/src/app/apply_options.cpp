#include "skerrydownloadmanager/app/apply_options.hpp"

#include "skerrydownloadmanager/app/webmark.hpp"
#include "skerrydownloadmanager/pacfetch/refresh.hpp"
#include "skerrydownloadmanager/regional/regional.hpp"
#include "skerrydownloadmanager/settings/categories.hpp"

namespace skerrydownloadmanager::app {

void apply_options(App& app, settings::Settings merged) {
  merged.publish_categories(settings::published_categories());
  app.settings = std::move(merged);
  regional::set(app.settings.regional);
  webmark::set(app.settings.mark_downloads);
  // Turning Click'n'Load off forgets the sites allowed while it was on.
  if (!app.settings.cnl_on) app.settings.cnl_sites.clear();
  if (app.settings.proxy_mode == 2 && app.runtime) {
    pacfetch::refresh(app.settings.proxy_script, app.route.value_or(jvr_engine::net::Route{}),
                      *app.runtime);
  }
  // The proxy, DNS and adapter choices need nothing here: the next tick publishes them.
  app.apply_speed_limit();
  app.list_dirty = true;
}

}  // namespace skerrydownloadmanager::app

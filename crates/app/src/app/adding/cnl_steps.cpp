// Click'n'Load in the controller: the receiver follows the setting, the posts of each frame
// are sorted by the user's decisions, and the decisions are recorded in the settings.

#include "app/core/app_log.hpp"
#include "skerrydownloadmanager/app/app.hpp"
#include "skerrydownloadmanager/cnl/cnl.hpp"
#include "skerrydownloadmanager/i18n/i18n.hpp"

namespace skerrydownloadmanager::app {

void App::cnl_listen(bool on) {
  // The receiver's first post already finds the decisions in force.
  work.cnl.publish(list.settings.cnl_sites);
  if (auto text = work.cnl.listen(on && !work.cnl_held))
    windows.notice = Notice{std::string(i18n::t("Click'n'Load")), std::move(*text)};
}

void App::cnl_posts(tk::Context& ctx) {
  work.cnl.publish(list.settings.cnl_sites);
  auto [rows, raise] = work.cnl.take(list.settings.cnl_sites);
  if (raise) show_window(ctx);
  if (rows.empty()) return;
  log().info("Click'n'Load: {} link(s) to Link grabber", rows.size());
  show_import(rows, "Click'n'Load");
}

void App::cnl_answered(cnl::Answer answer) {
  auto answered = work.cnl.answer(answer);
  if (answered.decision) {
    auto& sites = list.settings.cnl_sites;
    std::erase_if(sites, [&](const auto& pair) { return pair.first == answered.decision->first; });
    sites.push_back(std::move(*answered.decision));
    links.list_dirty = true;
    work.cnl.publish(sites);
  }
  if (answered.rows.empty()) return;
  log().info("Click'n'Load: {} link(s) to Link grabber", answered.rows.size());
  show_import(answered.rows, "Click'n'Load");
}

}  // namespace skerrydownloadmanager::app

// The Add URL window each frame, and the road a confirmed address takes.
#include "app/core/app_log.hpp"
#include "jvr_tools/pages.hpp"
#include "kiln_text/ascii.hpp"
#include "skerrydownloadmanager/app/app.hpp"
#include "skerrydownloadmanager/app/held.hpp"
#include "skerrydownloadmanager/crash/crash.hpp"
#include "skerrydownloadmanager/dialogs/add_url.hpp"
#include "skerrydownloadmanager/gallerydlg/dialog.hpp"

namespace skerrydownloadmanager::app {
namespace {

// A .torrent file on the web, by its address alone.
bool torrent_address(const jvr_engine::url::Url& url) {
  const bool web = url.scheme() == "http" || url.scheme() == "https";
  return web && kiln_text::ascii_lower(url.path()).ends_with(".torrent");
}

}  // namespace

void App::add_url_row(tk::Ui& ui) {
  if (!windows.add_url) return;
  crash::window("add-url");
  const dialogs::SiteLogin look_up = [this](const jvr_engine::url::Url& url) {
    return settings::Settings::site_login(list.settings.site_logins, url);
  };
  dialogs::Outcome<NewUrl> shown = windows.add_url->show(ui, look_up);
  if (dialogs::is_open(shown)) return;
  windows.add_url.reset();
  if (auto* done = std::get_if<dialogs::Done<NewUrl>>(&shown))
    route_new_url(std::move(done->value));
  ui.request_repaint();
}

void App::route_new_url(NewUrl address) {
  settings::remember(list.settings.url_history, address.url.str());
  links.list_dirty = true;
  if (address.url.scheme() == "magnet" || torrent_address(address.url)) {
    const std::string text = address.url.str();
    std::optional<RequestParts> request;
    if (address.url.scheme() != "magnet")
      request = request_parts(address.url, address.login, {}, false);
    open_torrent_dialog_with(text, std::move(request));
    return;
  }
  // Video pages go to the video window and gallery pages to the gallery window, video first;
  // a plain download of the page would save HTML.
  if (jvr_tools::pages::is_video_page(address.url)) {
    video_window(address.url.str(), {});
    return;
  }
  if (jvr_tools::pages::is_gallery_page(address.url)) {
    if (!windows.gallery_dialog)
      windows.gallery_dialog.emplace(
          model::category_folder(model::Category::Tag::General, list.download_dir.path,
                                 list.settings.category_dirs),
          address.url.str());
    return;
  }
  const std::string text = address.url.str();
  if (duplicate_gate(text, Pending{address})) open_file_info(std::move(address), {});
}

}  // namespace skerrydownloadmanager::app

// The RSS window in the dialog pass: shown each frame, and what it asks carried out.
#include "skerrydownloadmanager/app/app.hpp"
#include "skerrydownloadmanager/crash/crash.hpp"
#include "skerrydownloadmanager/rssdlg/window.hpp"

namespace skerrydownloadmanager::app {

void App::rss_row(tk::Ui& ui) {
  if (!windows.rss_window) return;
  crash::window("rss");
  auto shown = windows.rss_window->show(ui, work.rss, work.rss_fetches);
  if (!dialogs::is_open(shown.outcome)) {
    windows.rss_window.reset();
    save_rss();
    ui.request_repaint();
    return;
  }
  if (shown.act) rss_act(std::move(*shown.act));
}

void App::rss_act(rssdlg::Act act) {
  if (auto* open = std::get_if<rssdlg::Act::OpenTorrent>(&act.value)) {
    // The add-torrent window's row fetches an http(s) address with the program's own network.
    jvr_ipc::Command command;
    command.url = std::move(open->address);
    windows.pending_windows.torrents.push_back(std::move(command));
    return;
  }
  save_rss();
  const auto* fetch = std::get_if<rssdlg::Act::Fetch>(&act.value);
  if (!fetch) return;
  std::vector<std::uint64_t> ids = fetch->feeds;
  if (ids.empty())
    for (const rss::Feed& feed : work.rss.feeds)
      ids.push_back(feed.id);
  for (const std::uint64_t id : ids)
    rss_fetch(id);
}

}  // namespace skerrydownloadmanager::app

// The torrent handler settled once a run, and the Torrent settings window's choice written
// into the settings and carried out: sharing, the handler registration and its notice.
#include <optional>

#include "app/core/app_log.hpp"
#include "jvr_engine/rt/runtime.hpp"
#include "jvr_platform/data_dir.hpp"
#include "jvr_platform/registry.hpp"
#include "kiln_i18n/bidi.hpp"
#include "kiln_i18n/fill.hpp"
#include "kiln_text/ascii.hpp"
#include "skerrydownloadmanager/app/app.hpp"
#include "skerrydownloadmanager/i18n/i18n.hpp"
#include "skerrydownloadmanager/root/offscreen.hpp"
#include "skerrydownloadmanager/torrentdlg/settings.hpp"
#include "skerrydownloadmanager/torrents/host.hpp"
#include "skerrydownloadmanager/win32/registration.hpp"

namespace skerrydownloadmanager::app {
namespace {

// What the installer chose: "1" on, any other value off; none when it left no value, in the
// off-screen mode and for a portable program.
std::optional<bool> installer_torrents() {
  if (offscreen() || jvr_platform::portable_dir()) return std::nullopt;
  const auto registry = jvr_platform::Registry::user();
  if (!registry) return std::nullopt;
  const auto value = registry->string(jvr_platform::kInstallerKey, "InstallTorrents");
  if (!value) return std::nullopt;
  return kiln_text::trim_ascii(*value) == "1";
}

}  // namespace

void App::torrent_handler_row() {
  if (std::exchange(windows.torrent_handler_settled, true)) return;
  auto& s = list.settings;
  if (!s.torrent_handler) {
    // An older list's choice, else the installer's, else whether the desktop already opens
    // .torrent files with this program.
    if (s.torrent_associations)
      s.torrent_handler = true;
    else if (const auto chosen = installer_torrents())
      s.torrent_handler = *chosen;
    else
      s.torrent_handler = !offscreen() && win32::opens_torrent_files();
    log().info("torrents: Open magnet links and .torrent files with JVR settled {}",
               *s.torrent_handler ? "on" : "off");
    links.list_dirty = true;
    // A start that already had the choice renewed the entry when it began.
    if (*s.torrent_handler && !offscreen()) win32::set_torrent_handlers(true);
  }
  if (s.torrent_keep_sharing && links.runtime)
    work.torrents->set_sharing(links.runtime->executor(), session_hashes(), complete_torrents(),
                               true);
}

void App::tell_torrent_defaults() {
  std::vector<std::string> apps;
  if (offscreen()) {
    const char* text = std::getenv("JVR_TEST_TORRENT_DEFAULTS");
    std::string_view rest = text ? text : "";
    while (!rest.empty()) {
      const auto semicolon = rest.find(';');
      const std::string_view part = kiln_text::trim_ascii(rest.substr(0, semicolon));
      if (!part.empty()) apps.emplace_back(part);
      rest = semicolon == std::string_view::npos ? std::string_view{} : rest.substr(semicolon + 1);
    }
  } else {
    apps = win32::torrent_defaults_elsewhere();
  }
  if (apps.empty()) return;
  std::string joined;
  for (const std::string& app : apps)
    joined += (joined.empty() ? "" : ", ") + app;
  log().info("torrents: the desktop opens magnet links or .torrent files with {}", joined);
  windows.notice = Notice{
      std::string(i18n::t("Torrent settings")),
      kiln_i18n::fill(i18n::t("Your desktop still opens magnet links or .torrent files with "
                              "{apps}. Choose Skerry Download Manager for them in your desktop's "
                              "default applications."),
                      {{"apps", kiln_i18n::wrap(U'\u2068', joined)}})};
}

void App::torrent_settings_row(tk::Ui& ui) {
  if (!windows.torrent_settings) return;
  auto shown = windows.torrent_settings->show(ui);
  if (dialogs::is_open(shown)) return;
  windows.torrent_settings.reset();
  ui.request_repaint();
  const auto* done = std::get_if<dialogs::Done<torrentdlg::TorrentChoice>>(&shown);
  if (!done) return;
  const torrentdlg::Applied applied = torrentdlg::apply_choice(list.settings, done->value);
  if (applied.share && links.runtime)
    work.torrents->set_sharing(links.runtime->executor(), session_hashes(), complete_torrents(),
                               *applied.share);
  if (applied.handler) {
    if (!offscreen()) win32::set_torrent_handlers(*applied.handler);
    if (*applied.handler) tell_torrent_defaults();
  }
  links.list_dirty = true;
}

}  // namespace skerrydownloadmanager::app

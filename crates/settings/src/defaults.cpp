/*
 * Supplies the built-in lists and the starting record. The member initializers of Settings already
 * use these lists, so defaults() adds only what must be asked of the running system.
 */
#include <algorithm>

#include "jvr_browser/capture.hpp"
#include "jvr_platform/process.hpp"
#include "skerrydownloadmanager/settings/settings.hpp"

namespace skerrydownloadmanager::settings {

const std::string_view kDefaultAutoTypes = jvr_browser::capture::DEFAULT_TYPES;

// The update service's hosts, then sign-in and programming-interface hosts whose answers are
// pages and data rather than files to keep.
const std::string_view kDefaultExcludedSites =
    "*.update.microsoft.com download.windowsupdate.com *.download.windowsupdate.com "
    "accounts.google.com mail.google.com *.googleapis.com";

const std::array<std::string_view, 12> kDefaultBrowsers = {
    "Apple Safari",      "Brave Browser", "Floorp",         "Google Chrome",
    "Internet Explorer", "LibreWolf",     "Microsoft Edge", "Microsoft Edge Legacy",
    "Mozilla Firefox",   "Opera",         "Waterfox",       "Zen Browser",
};

std::vector<std::pair<std::string, bool>> Settings::default_browsers() {
  std::vector<std::pair<std::string, bool>> out;
  for (auto name : kDefaultBrowsers)
    out.emplace_back(std::string(name), true);
  return out;
}

Settings Settings::defaults() {
  Settings s;
  s.regional = regional::system();
  s.regional.custom = false;
  // One check sets both switches, so incoming connections and UPnP start out equal: on when the
  // process is elevated, otherwise off.
  s.torrent_incoming = jvr_platform::elevated();
  s.torrent_upnp = s.torrent_incoming;
  return s;
}

void add_missing_browsers(Settings& settings) {
  for (auto name : kDefaultBrowsers) {
    auto same = [&](const auto& row) { return row.first == name; };
    // A browser the user switched off still has its row, so it counts as present and stays off.
    // Missing ones go after the existing rows, whose order is kept.
    if (std::ranges::none_of(settings.browsers, same)) settings.browsers.emplace_back(name, true);
  }
}

}  // namespace skerrydownloadmanager::settings

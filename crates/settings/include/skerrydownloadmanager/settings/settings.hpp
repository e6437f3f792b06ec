#pragma once
// The one record of every option of the GUI program, in the order the list file writes them.

#include <array>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "jvr_engine/download/connections.hpp"
#include "jvr_torrent/config.hpp"
#include "skerrydownloadmanager/settings/debrid_account.hpp"
#include "skerrydownloadmanager/settings/neighbours.hpp"
#include "skerrydownloadmanager/settings/view.hpp"

namespace skerrydownloadmanager::secrets {
class Vault;
}
namespace jvr_engine::dns {
struct DnsChoice;
}
namespace jvr_engine::download {
class Proxy;
}
namespace jvr_engine::url {
class Url;
}

namespace skerrydownloadmanager::settings {

class CategoryTable;
struct ForDisk;

// A saved login: site or path pattern, user, and password.
struct SiteLogin {
  std::string site;
  std::string user;
  std::string password;
  bool operator==(const SiteLogin&) const = default;
};

// [category key, folder] pairs.
using CategoryDirs = model::CategoryDirs;

// The fixed default texts and lists.
extern const std::string_view kDefaultAutoTypes;
extern const std::string_view kDefaultExcludedSites;
extern const std::array<std::string_view, 12> kDefaultBrowsers;

// Secret members (proxy_pass, site_logins passwords, debrid secrets) are plain in memory and
// sealed only when the settings are written.
struct Settings {
  // Speed and connections.
  bool speed_limit_on = false;
  std::uint64_t speed_limit_kb = 10;
  bool limiter_on_startup = false;
  bool global_limit_on = false;
  std::uint64_t global_limit_kb = 500;
  bool global_only_active = false;
  std::uint32_t max_connections = jvr_engine::download::kDefaultConnections;
  bool many_connections = false;

  // Completion and deletion.
  bool show_complete = true;
  std::optional<std::int64_t> complete_snoozed_until;  // Unix seconds
  bool double_click_open = false;
  bool confirm_delete = true;
  bool delete_files_too = false;

  // Main window, look and drawing.
  std::uint32_t categories_width = 143;
  std::optional<std::array<std::int32_t, 4>> window;  // x, y, width, height
  bool window_maximized = false;
  bool show_categories = true;
  // All Downloads, Unfinished, Finished, Queues.
  std::array<bool, 4> branches = {true, false, false, false};
  std::optional<app::View> view;
  bool dark_mode_support = true;
  bool always_dark = false;
  std::string theme = "classic";
  std::optional<renderer::Api> renderer;
  std::optional<WindowSystemPick> window_system;
  std::uint16_t interface_size = 100;  // percent
  bool smooth_text = false;

  // Limits, start and tray.
  bool limits_on = false;
  std::uint32_t limits_mb = 200;
  std::uint32_t limits_hours = 5;
  bool limits_warn = true;
  bool launch_on_startup = false;
  std::optional<std::string> language;
  bool language_asked = false;
  bool helpers_asked = false;
  bool extension_never_ask = false;
  bool clipboard_autostart = true;
  bool minimize_to_tray = true;
  bool close_to_tray = true;
  std::string show_hide_hotkey;
  bool mv2_extensions = true;
  bool advanced_integration = true;

  // Browser capture; the native-messaging host reads these keys too.
  std::vector<std::pair<std::string, bool>> browsers = default_browsers();
  std::string auto_types = std::string(kDefaultAutoTypes);
  std::string excluded_sites = std::string(kDefaultExcludedSites);
  std::vector<std::string> excluded_addresses;
  bool video_panel = true;
  std::string video_panel_sites;
  bool capture_opened = true;
  std::uint64_t capture_min_kb = 0;

  // Folders, histories and download behaviour.
  regional::Regional regional;
  CategoryDirs category_dirs;
  bool change_folder_on_last = true;
  std::vector<std::string> url_history;     // newest first
  std::vector<std::string> folder_history;  // newest first
  bool set_creation_date = false;
  bool mark_downloads = true;
  bool show_start_dialog = true;
  bool show_progress = true;
  bool only_add_to_queue = false;
  bool start_immediately = true;
  bool queue_panel_later = true;
  bool queue_panel_batch = true;
  bool ignore_mtime = false;
  // 0 ask, 1 numbered name, 2 overwrite, 3 show or resume the existing one.
  std::uint8_t duplicate_action = 0;
  std::string user_agent;  // empty: the automatic one
  std::vector<std::pair<std::string, std::uint32_t>> conn_exceptions;

  // Proxy.
  bool proxy_from_browser = true;
  std::uint8_t proxy_mode = 0;  // 0 none, 1 system, 2 script, 3 manual
  std::string proxy_script;
  std::string proxy_host;
  std::string proxy_port;  // as typed
  std::string proxy_user;
  std::string proxy_pass;  // secret
  bool proxy_http = false;
  bool proxy_https = false;
  bool proxy_ftp = false;

  // Name resolution, adapter and sites.
  std::uint8_t dns_mode = 0;  // 0 system, 1 plain, 2 TLS, 3 HTTPS; others count as 0
  std::string dns_provider = "cloudflare";
  std::string dns_servers;
  std::string dns_tls_name;
  std::string dns_doh_url;
  std::string dns_nextdns_id;
  bool dns_fallback = false;
  std::string net_adapter;
  bool ftp_passive = true;
  std::vector<SiteLogin> site_logins;  // passwords are secrets

  // Debrid, sounds, automation and remote control.
  std::vector<DebridAccount> debrid_accounts;
  bool debrid_on = true;
  bool debrid_torrents = false;
  // [on, sound file] for complete, failed, queue started, queue stopped or finished.
  std::array<std::pair<bool, std::string>, 4> sounds;
  bool automation_api = false;
  bool remote_on = false;
  std::uint16_t remote_port = 8463;
  std::string remote_listen;

  // BitTorrent.
  bool torrent_keep_sharing = false;
  std::optional<bool> torrent_handler;  // unset: not decided yet
  bool torrent_associations = false;    // older form of the handler choice: read, never written
  bool torrent_incoming = false;        // defaults() sets both from the administrator flag
  bool torrent_upnp = false;
  std::uint16_t torrent_port = 0;
  bool torrent_dht = true;
  bool torrent_lsd = true;
  bool torrent_proxy = false;
  std::string torrent_blocklist;
  bool torrent_stop_idle = true;
  bool torrent_upload_on = false;
  std::uint64_t torrent_upload_kb = 100;
  bool torrent_stop_ratio_on = false;
  std::uint32_t torrent_stop_ratio = 200;  // hundredths
  bool torrent_stop_minutes_on = false;
  std::uint32_t torrent_stop_minutes = 1440;

  // Updates and categories.
  bool update_check = true;
  std::int64_t update_checked = 0;  // Unix seconds; 0 never
  std::vector<model::CustomCategory> custom_categories;
  std::vector<model::BuiltinEdit> builtin_categories;

  // Drop target, video, archives, link grabber and Click'n'Load.
  bool drop_target = false;
  std::optional<std::pair<std::int32_t, std::int32_t>> drop_target_pos;
  jvr_tools::video::Subs video_subs;
  bool video_chapters = true;
  std::string video_cookies;
  std::string video_cookies_profile;
  bool extract_auto = false;
  bool extract_delete = false;
  bool extract_in_place = false;
  std::uint8_t extract_subfolder = 0;  // 0 folder when several, 1 always a folder, 2 none
  bool grabber_check = true;
  bool grabber_hide_pages = true;
  bool cnl_on = false;
  std::vector<std::pair<std::string, bool>> cnl_sites;
  // The web site whose help page takes crash reports; none: the project's own.
  std::optional<std::string> web_site;

  // The defaults with the system's regional block and the administrator flag filled in.
  static Settings defaults();
  static std::vector<std::pair<std::string, bool>> default_browsers();

  // Stores (or clears, with no folder) a category's own save folder.
  void set_category_dir(CategoryTable& table, const model::Category& category,
                        std::optional<std::string> folder);
  // Stores the chosen folder when it differs from the category's current one; tells whether.
  bool keep_category_dir(CategoryTable& table, const model::Category& category,
                         const std::filesystem::path& chosen,
                         const std::filesystem::path& downloads);
  // Copies the category edits into the process-wide table.
  void publish_categories(CategoryTable& table) const;

  // A copy with every secret sealed for the list file (for_disk.hpp); tells the vault which
  // keychain entries the file refers to and queues keychain writes.
  ForDisk for_disk() const;
  ForDisk for_disk(secrets::Vault& vault) const;

  // The options window's confirmed changes (merge.cpp): each setting the user changed from
  // `snapshot` (the record when the window opened) to `edited` replaces the live value; every
  // other setting keeps the live one, also one changed elsewhere meanwhile.
  static void merge_changes(Settings& live, const Settings& snapshot, const Settings& edited);

  // The network choices (network.hpp). A DNS setting that does not validate gives the
  // system's resolver, so that it never stops downloads.
  jvr_engine::dns::DnsChoice dns() const;
  jvr_engine::download::Proxy proxy() const;
  // The manual proxy's address when it is a SOCKS5 one, with its login inside.
  std::optional<std::string> socks5_proxy() const;
  // The torrent session's options over the torrents folder, without an adapter binding; none
  // without a data folder, or when the torrent settings ask for a SOCKS5 proxy there is not.
  std::optional<jvr_torrent::Config> torrent_config(
      const std::optional<std::filesystem::path>& torrents_folder) const;
  // The session-wide upload cap in bytes per second; none when it is off.
  std::optional<std::uint64_t> torrent_upload_limit() const;
  // The first saved login whose pattern matches the address: its scheme (https only unless
  // the pattern names http), its host, and its path on segment boundaries.
  static std::optional<std::pair<std::string, std::string>> site_login(
      const std::vector<SiteLogin>& logins, const jvr_engine::url::Url& address);
  // The user's own agent, trimmed; none for a blank one or the old default.
  static std::optional<std::string_view> own_user_agent(std::string_view user_agent);
  // The sentence that refuses a browser proxy whose login only its extension has.
  std::optional<std::string> browser_proxy_refused(bool extension_login) const;

  bool operator==(const Settings&) const = default;
};

// Appends each default browser the list lacks (exact name), switched on, in the default order.
void add_missing_browsers(Settings& settings);

// Puts the trimmed text at the front of a history list, once, keeping at most 20 entries.
void remember(std::vector<std::string>& history, std::string_view text);

}  // namespace skerrydownloadmanager::settings

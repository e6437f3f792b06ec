#pragma once

#include <cstdint>
#include <expected>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "jvr_browser/capture.hpp"

namespace jvr_browser::capture {

// Why a download is left to the browser.
enum class Declined : std::uint8_t {
  IntegrationOff,
  Browser,
  FileType,
  Site,
  Address,
  Small,
  Torrents,
  // The list file is there but its settings cannot be read: capturing on a guess would take
  // downloads the user may have turned away.
  Unreadable,
};

// The word that travels in replies and notices ("integration-off", "file-type", …).
std::string_view code(Declined reason);
// The sentence for the user.
std::string_view reason(Declined reason);
// The value's own name ("IntegrationOff", "FileType", …).
std::string_view name(Declined reason);
// The reason whose code equals the text exactly.
std::optional<Declined> from_code(std::string_view code);

// The keys of the capture choices in the settings of downloads.json, which the GUI program
// writes and the native-messaging host reads.
namespace keys {
inline constexpr std::string_view kAdvancedIntegration = "advanced_integration";
inline constexpr std::string_view kBrowsers = "browsers";
inline constexpr std::string_view kAutoTypes = "auto_types";
inline constexpr std::string_view kExcludedSites = "excluded_sites";
inline constexpr std::string_view kExcludedAddresses = "excluded_addresses";
inline constexpr std::string_view kVideoPanel = "video_panel";
inline constexpr std::string_view kVideoPanelSites = "video_panel_sites";
inline constexpr std::string_view kCaptureOpened = "capture_opened";
inline constexpr std::string_view kCaptureMinKb = "capture_min_kb";
inline constexpr std::string_view kTorrentHandler = "torrent_handler";
}  // namespace keys

// The native-messaging host's copy of the user's capture choices, kept by the GUI program under
// these names in the settings of downloads.json. The names and JSON forms are shared by the two
// programs and must not change.
struct CaptureRules {
  bool advanced_integration = true;
  // (browser name, ticked); a browser not listed is captured.
  std::vector<std::pair<std::string, bool>> browsers;
  std::string auto_types = std::string(DEFAULT_TYPES);
  std::string excluded_sites = std::string(DEFAULT_EXCLUDED_SITES);
  std::vector<std::string> excluded_addresses;
  bool video_panel = true;
  std::string video_panel_sites;
  bool capture_opened = true;
  std::uint64_t capture_min_kb = 0;     // KiB; 0 turns the size test off
  std::optional<bool> torrent_handler;  // only false leaves .torrent downloads to the browser
  // Not stored: set when the list file exists but its settings could not be read.
  bool unreadable = false;

  // The rules of the list file in the data folder, read afresh. No data folder, no file or no
  // settings give the defaults; a capture key of the wrong type falls back alone.
  static CaptureRules load();
  static CaptureRules load_from(const std::filesystem::path& list_file);
  // The same from the text of a list file; the error says why the settings are unreadable.
  static std::expected<CaptureRules, std::string> read(std::string_view list_text);

  // An unedited earlier default type list replaced by the current one.
  CaptureRules upgraded() &&;

  bool takes_torrents() const { return torrent_handler != false; }
  std::optional<Declined> capture_off(std::string_view browser) const;
  bool auto_type(std::string_view name) const;
  bool too_small(std::optional<std::uint64_t> size) const;
  static bool site_excluded(std::string_view sites, std::string_view address);
  static bool panel_hidden_on(std::string_view sites, std::string_view address);
  // Nothing when the download is taken.
  std::optional<Declined> accepts(std::string_view address, std::string_view name,
                                  std::string_view browser,
                                  std::optional<std::string_view> page) const;
  // Whether the extension shows its video button for the address.
  bool panel_on(std::string_view address, std::optional<std::string_view> page,
                std::string_view browser) const;

  bool operator==(const CaptureRules&) const = default;
};

// The type list with an unedited earlier default replaced by DEFAULT_TYPES.
std::string upgraded_types(std::string_view types);

// The host of an address, lower-cased (possibly empty).
std::string host_of(std::string_view address);
// Whether a pattern of the white-space separated list covers the host; a plain pattern also
// covers the subdomains.
bool site_listed(std::string_view sites, std::string_view host);
bool panel_site_matches(std::string_view host, std::string_view pattern);
// "*" stands for any run of characters; the pattern must cover the whole text.
bool wildcard(std::string_view pattern, std::string_view text);
bool address_matches(std::string_view pattern, std::string_view address);
bool is_web(std::string_view text);
bool is_torrent(std::string_view address, std::string_view name,
                std::optional<std::string_view> mime);

// The browser's display name from its user agent and reported brands; empty when unknown.
std::string browser_named(std::string_view user_agent, const std::vector<std::string>& brands);

}  // namespace jvr_browser::capture

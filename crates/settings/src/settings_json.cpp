/*
 * Reads and writes the whole settings record as JSON, driven by one table that ties each key to a
 * member and, where needed, to a special codec or an omission rule. read_text parses a text and
 * hands the value to read, write walks the same table the other way, and object_shape derives from
 * it the shape the parser uses for objects. A new setting therefore needs one row and a larger
 * array length. Because the array form goes by position, a row moved or put in the middle changes
 * what an array saved earlier means.
 */
#include "skerrydownloadmanager/settings/json.hpp"

#include "jvr_browser/capture_rules.hpp"
#include "records.hpp"
#include "skerrydownloadmanager/settings/network.hpp"

namespace skerrydownloadmanager::settings {
namespace {

using codec::Field;
using codec::field;
using codec::Omit;
using codec::Out;
using codec::Read;
using codec::Value;

// An old default agent reads as the automatic one (empty).
struct UserAgent {
  // Stands in for the ordinary string codec on the user_agent row only. Changing the text while
  // loading means the rest of the program meets the old default just as an empty member.
  static Read<std::string> read(const Value& v) {
    auto text = kiln_json::as_text(v);
    // A value that isn't text is passed up with its own error; it is not taken as the automatic
    // agent.
    if (!text) return text;
    // Only that one old default is emptied. Another agent comes back exactly as stored, and text
    // is moved from here, so it must not be used afterwards.
    return automatic_agent(std::move(*text));
  }
  // Needs no counterpart to the change made in read: an agent emptied on loading is written as the
  // empty text, so the old default is gone from the output the next time the settings are written.
  static Out write(const std::string& s) { return s; }
};

using S = Settings;
namespace capture_keys = jvr_browser::capture::keys;

// Every member once, in declaration order: the order of the written keys and of the array form.
constexpr std::array<Field<Settings>, 130> kMembers = {
    field<&S::speed_limit_on>("speed_limit_on"),
    field<&S::speed_limit_kb>("speed_limit_kb"),
    field<&S::limiter_on_startup>("limiter_on_startup"),
    field<&S::global_limit_on>("global_limit_on"),
    field<&S::global_limit_kb>("global_limit_kb"),
    field<&S::global_only_active>("global_only_active"),
    field<&S::max_connections>("max_connections"),
    field<&S::many_connections>("many_connections"),
    field<&S::show_complete>("show_complete"),
    field<&S::complete_snoozed_until>("complete_snoozed_until", Omit::WhenEmpty),
    field<&S::double_click_open>("double_click_open"),
    field<&S::confirm_delete>("confirm_delete"),
    field<&S::delete_files_too>("delete_files_too"),
    field<&S::categories_width>("categories_width"),
    field<&S::window>("window"),
    field<&S::window_maximized>("window_maximized"),
    field<&S::show_categories>("show_categories"),
    field<&S::branches>("branches"),
    field<&S::view>("view"),
    field<&S::dark_mode_support>("dark_mode_support"),
    field<&S::always_dark>("always_dark"),
    field<&S::theme>("theme"),
    field<&S::renderer>("renderer"),
    field<&S::window_system>("window_system", Omit::WhenEmpty),
    field<&S::interface_size>("interface_size"),
    field<&S::smooth_text>("smooth_text"),
    field<&S::limits_on>("limits_on"),
    field<&S::limits_mb>("limits_mb"),
    field<&S::limits_hours>("limits_hours"),
    field<&S::limits_warn>("limits_warn"),
    field<&S::launch_on_startup>("launch_on_startup"),
    field<&S::language>("language"),
    field<&S::language_asked>("language_asked"),
    field<&S::helpers_asked>("helpers_asked"),
    field<&S::extension_never_ask>("extension_never_ask"),
    field<&S::clipboard_autostart>("clipboard_autostart"),
    field<&S::minimize_to_tray>("minimize_to_tray"),
    field<&S::close_to_tray>("close_to_tray"),
    field<&S::show_hide_hotkey>("show_hide_hotkey"),
    field<&S::mv2_extensions>("mv2_extensions"),
    field<&S::advanced_integration>(capture_keys::kAdvancedIntegration),
    field<&S::browsers>(capture_keys::kBrowsers),
    field<&S::auto_types>(capture_keys::kAutoTypes),
    field<&S::excluded_sites>(capture_keys::kExcludedSites),
    field<&S::excluded_addresses>(capture_keys::kExcludedAddresses),
    field<&S::video_panel>(capture_keys::kVideoPanel),
    field<&S::video_panel_sites>(capture_keys::kVideoPanelSites),
    field<&S::capture_opened>(capture_keys::kCaptureOpened),
    field<&S::capture_min_kb>(capture_keys::kCaptureMinKb),
    field<&S::regional>("regional"),
    field<&S::category_dirs>("category_dirs"),
    field<&S::change_folder_on_last>("change_folder_on_last"),
    field<&S::url_history>("url_history"),
    field<&S::folder_history>("folder_history"),
    field<&S::set_creation_date>("set_creation_date"),
    field<&S::mark_downloads>("mark_downloads"),
    field<&S::show_start_dialog>("show_start_dialog"),
    field<&S::show_progress>("show_progress"),
    field<&S::only_add_to_queue>("only_add_to_queue"),
    field<&S::start_immediately>("start_immediately"),
    field<&S::queue_panel_later>("queue_panel_later"),
    field<&S::queue_panel_batch>("queue_panel_batch"),
    field<&S::ignore_mtime>("ignore_mtime"),
    field<&S::duplicate_action>("duplicate_action"),
    field<&S::user_agent, UserAgent>("user_agent"),
    field<&S::conn_exceptions>("conn_exceptions"),
    field<&S::proxy_from_browser>("proxy_from_browser"),
    field<&S::proxy_mode>("proxy_mode"),
    field<&S::proxy_script>("proxy_script"),
    field<&S::proxy_host>("proxy_host"),
    field<&S::proxy_port>("proxy_port"),
    field<&S::proxy_user>("proxy_user"),
    field<&S::proxy_pass, codec::SealedSecret>("proxy_pass"),
    field<&S::proxy_http>("proxy_http"),
    field<&S::proxy_https>("proxy_https"),
    field<&S::proxy_ftp>("proxy_ftp"),
    field<&S::dns_mode>("dns_mode"),
    field<&S::dns_provider>("dns_provider"),
    field<&S::dns_servers>("dns_servers"),
    field<&S::dns_tls_name>("dns_tls_name"),
    field<&S::dns_doh_url>("dns_doh_url"),
    field<&S::dns_nextdns_id>("dns_nextdns_id"),
    field<&S::dns_fallback>("dns_fallback"),
    field<&S::net_adapter>("net_adapter"),
    field<&S::ftp_passive>("ftp_passive"),
    field<&S::site_logins>("site_logins"),
    field<&S::debrid_accounts>("debrid_accounts"),
    field<&S::debrid_on>("debrid_on"),
    field<&S::debrid_torrents>("debrid_torrents"),
    field<&S::sounds>("sounds"),
    field<&S::automation_api>("automation_api"),
    field<&S::remote_on>("remote_on"),
    field<&S::remote_port>("remote_port"),
    field<&S::remote_listen>("remote_listen"),
    field<&S::torrent_keep_sharing>("torrent_keep_sharing"),
    field<&S::torrent_handler>(capture_keys::kTorrentHandler),
    field<&S::torrent_associations>("torrent_associations", Omit::Always),
    field<&S::torrent_incoming>("torrent_incoming"),
    field<&S::torrent_upnp>("torrent_upnp"),
    field<&S::torrent_port>("torrent_port"),
    field<&S::torrent_dht>("torrent_dht"),
    field<&S::torrent_lsd>("torrent_lsd"),
    field<&S::torrent_proxy>("torrent_proxy"),
    field<&S::torrent_blocklist>("torrent_blocklist"),
    field<&S::torrent_stop_idle>("torrent_stop_idle"),
    field<&S::torrent_upload_on>("torrent_upload_on"),
    field<&S::torrent_upload_kb>("torrent_upload_kb"),
    field<&S::torrent_stop_ratio_on>("torrent_stop_ratio_on"),
    field<&S::torrent_stop_ratio>("torrent_stop_ratio"),
    field<&S::torrent_stop_minutes_on>("torrent_stop_minutes_on"),
    field<&S::torrent_stop_minutes>("torrent_stop_minutes"),
    field<&S::update_check>("update_check"),
    field<&S::update_checked>("update_checked"),
    field<&S::custom_categories>("custom_categories"),
    field<&S::builtin_categories>("builtin_categories"),
    field<&S::drop_target>("drop_target"),
    field<&S::drop_target_pos>("drop_target_pos"),
    field<&S::video_subs>("video_subs"),
    field<&S::video_chapters>("video_chapters"),
    field<&S::video_cookies>("video_cookies"),
    field<&S::video_cookies_profile>("video_cookies_profile"),
    field<&S::extract_auto>("extract_auto"),
    field<&S::extract_delete>("extract_delete"),
    field<&S::extract_in_place>("extract_in_place"),
    field<&S::extract_subfolder>("extract_subfolder"),
    field<&S::grabber_check>("grabber_check"),
    field<&S::grabber_hide_pages>("grabber_hide_pages"),
    field<&S::cnl_on>("cnl_on"),
    field<&S::cnl_sites>("cnl_sites"),
    field<&S::web_site>("web_site", Omit::WhenEmpty),
};

const codec::Form kForm{"struct Settings", true, false};

}  // namespace

// Takes a value that is already parsed, whether it comes from read_text or was put together in
// memory, as in Settings::merge_changes. Failure is returned and not logged here, so the caller
// decides what to fall back on; merge_changes then takes the options window's copy.
Result<Settings> read(const nlohmann::json& value) {
  // The defaults go in as the base record, where the small records in neighbours.cpp pass an empty
  // one.
  return codec::read_record<Settings>(value, kMembers, Settings::defaults(), kForm);
}

// Accepts both forms of the record, an object with keys and an array in member order. The form has
// to be known before parsing, because the shape is an argument of the parser, so the first
// character that isn't blank is looked at beforehand.
Result<Settings> read_text(std::string_view text) {
  // The closed shape skips unknown keys whole; array elements have no keys to choose by.
  const auto first = text.find_first_not_of(" \t\r\n");
  // The npos test comes first because a text that is empty or all blanks has no character to
  // index. For two spaces and then "{", first is 2 and the closed shape is used; a text starting
  // with "[" is parsed with the open one.
  const bool object = first != std::string_view::npos && text[first] == '{';
  // Blank or malformed text isn't sorted out above; it goes to the parser, whose error is
  // returned. A well-formed value of the wrong type, such as a lone number, gets through the open
  // shape and is left for read to judge.
  auto value = kiln_json::parse(text, object ? object_shape() : kiln_json::Shape::any());
  if (!value) return std::unexpected(std::move(value.error()));
  return read(*value);
}

// The ordered type keeps the keys in table order, where a plain nlohmann::json would sort them by
// name. Settings::merge_changes gives that order up by converting to the plain type, which does no
// harm there, as its result is read back into a record. The proxy password comes out sealed, or as
// it stands while secrets are prepared, so the same settings can give different JSON.
nlohmann::ordered_json write(const Settings& settings) {
  return codec::write_record<Settings>(settings, kMembers);
}

// Built on the first call and kept until the program ends, so the reference stays valid for
// callers. Initialization of a local static is thread-safe, so two first calls at once still build
// it once.
const kiln_json::Shape& object_shape() {
  // Taken from kMembers and not listed by hand: a key missing from the shape would be skipped by
  // the parser, and read would never learn that it was there.
  static const kiln_json::Shape shape = codec::shape_of<Settings>(kMembers);
  return shape;
}

}  // namespace skerrydownloadmanager::settings

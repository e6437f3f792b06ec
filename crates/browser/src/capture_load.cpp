// Reading the capture rules from the list file the GUI program writes.

#include <cerrno>
#include <system_error>

#include "jvr_browser/capture_rules.hpp"
#include "jvr_platform/data_dir.hpp"
#include "jvr_platform/io_error.hpp"
#include "kiln_json/json_read.hpp"
#include "kiln_os/regular_file.hpp"

namespace jvr_browser::capture {

namespace json = kiln_json;

namespace {

namespace fs = std::filesystem;
using json::Value;

constexpr std::string_view kListFile = "downloads.json";

template <class T>
using Read = std::expected<T, std::string>;

// Reads pairs such as ["Brave", false], the name and whether it is ticked. One malformed entry
// fails the whole list, and take then keeps the default list instead of a partly filled one.
Read<std::vector<std::pair<std::string, bool>>> browser_list(const Value& v) {
  if (!v.is_array()) return std::unexpected("invalid type: " + json::describe(v));
  std::vector<std::pair<std::string, bool>> out;
  for (const Value& entry : v) {
    if (!entry.is_array() || entry.size() != 2) {
      return std::unexpected("invalid type: " + json::describe(entry));
    }
    auto name = json::as_text(entry[0]);
    auto ticked = json::as_bool(entry[1]);
    if (!name) return std::unexpected(name.error());
    if (!ticked) return std::unexpected(ticked.error());
    out.emplace_back(std::move(*name), *ticked);
  }
  return out;
}

// One entry that isn't text fails the whole list, as in browser_list.
Read<std::vector<std::string>> text_list(const Value& v) {
  if (!v.is_array()) return std::unexpected("invalid type: " + json::describe(v));
  std::vector<std::string> out;
  for (const Value& entry : v) {
    auto text = json::as_text(entry);
    if (!text) return std::unexpected(text.error());
    out.push_back(std::move(*text));
  }
  return out;
}

// Null is a successful result holding no value, so it overwrites the field with "no choice". A
// wrong type is an error and leaves the field as it was.
Read<std::optional<bool>> bool_or_null(const Value& v) {
  if (v.is_null()) return std::optional<bool>{};
  auto b = json::as_bool(v);
  if (!b) return std::unexpected(b.error());
  return std::optional<bool>(*b);
}

// A value of the wrong type keeps that one setting at its default.
template <class T, class Convert>
void take(T& field, const Value* v, Convert convert) {
  // A null pointer means the setting is absent, which also keeps the default. The converter's
  // error text is dropped, so one bad value doesn't stop the remaining settings from being read.
  if (v == nullptr) return;
  if (auto c = convert(*v)) field = std::move(*c);
}

// The position of a key is the index rules_of passes to member, and also the setting's place when
// the settings are stored as an array. A new or moved key must be changed in both places.
constexpr std::string_view kKeys[] = {
    keys::kAdvancedIntegration, keys::kBrowsers,       keys::kAutoTypes,       keys::kExcludedSites,
    keys::kExcludedAddresses,   keys::kVideoPanel,     keys::kVideoPanelSites, keys::kCaptureOpened,
    keys::kCaptureMinKb,        keys::kTorrentHandler,
};

Read<CaptureRules> rules_of(const Value& settings) {
  if (!settings.is_object() && !settings.is_array()) {
    return std::unexpected("invalid type: " + json::describe(settings) +
                           ", expected struct CaptureRules");
  }
  auto member = [&](std::size_t i) -> const Value* {
    // An array is read by position. One with three elements fills the first three settings and
    // leaves the rest at their defaults.
    if (settings.is_array()) return i < settings.size() ? &settings[i] : nullptr;
    auto it = settings.find(kKeys[i]);
    return it == settings.end() ? nullptr : &*it;
  };
  CaptureRules r;
  take(r.advanced_integration, member(0), json::as_bool);
  take(r.browsers, member(1), browser_list);
  take(r.auto_types, member(2), json::as_text);
  take(r.excluded_sites, member(3), json::as_text);
  take(r.excluded_addresses, member(4), text_list);
  take(r.video_panel, member(5), json::as_bool);
  take(r.video_panel_sites, member(6), json::as_text);
  take(r.capture_opened, member(7), json::as_bool);
  take(r.capture_min_kb, member(8), json::as_u64);
  take(r.torrent_handler, member(9), bool_or_null);
  // Upgrading comes after the type list has been taken, so it works on the stored list, not just
  // on the default.
  return std::move(r).upgraded();
}

// The other fields hold defaults that nobody chose, so the flag must travel with them: capture_off
// tests it first and declines every browser.
CaptureRules unreadable_rules() {
  CaptureRules r;
  r.unreadable = true;
  return r;
}

}  // namespace

std::expected<CaptureRules, std::string> CaptureRules::read(std::string_view list_text) {
  // Only the settings are built; the items and the rest are read for syntax alone.
  static const json::Shape kShape = json::Shape::only({{"settings", json::Shape::any()}});
  auto doc = json::parse(list_text, kShape);
  if (!doc) return std::unexpected(doc.error());
  const Value* settings = nullptr;
  if (doc->is_object()) {
    if (auto it = doc->find("settings"); it != doc->end()) settings = &*it;
  } else {
    return std::unexpected("invalid type: " + json::describe(*doc) + ", expected struct Stored");
  }
  // Missing or null settings are not an error: the list may hold items and no choices, and the
  // defaults apply. They are returned directly, without passing through rules_of.
  if (settings == nullptr || settings->is_null()) return CaptureRules{};
  return rules_of(*settings);
}

CaptureRules CaptureRules::load_from(const fs::path& list_file) {
  std::error_code ec;
  auto status = fs::status(list_file, ec);
  // A program that never saved its list has the default choices.
  if (status.type() == fs::file_type::not_found) return CaptureRules{};
  auto text = kiln_os::read_regular(list_file, kiln_os::bound::kList);
  if (!text) return unreadable_rules();
  auto rules = read(*text);
  return rules ? std::move(*rules) : unreadable_rules();
}

CaptureRules CaptureRules::load() {
  auto folder = jvr_platform::data_dir();
  // Without a data folder there is no list to read, so this is treated like a list that was never
  // saved.
  if (!folder) return CaptureRules{};
  return load_from(*folder / kListFile);
}

}  // namespace jvr_browser::capture

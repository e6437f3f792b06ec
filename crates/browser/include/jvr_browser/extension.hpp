#pragma once
// The record of which browsers' extension has connected to the native-messaging host, and
// where the extension is offered.

#include <filesystem>
#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace jvr_browser::extension {

// The extension's id in the Chrome Web Store and the store's detail-page address, fixed when
// the program is built. Until the extension is published the id is a placeholder, which
// leaves the store page out.
inline constexpr std::string_view kChromeWebStoreId = "chrome-web-store-id-not-published-yet";
inline constexpr std::string_view kStoreDetailPage = "https://chromewebstore.google.com/detail/";
// The id of the extension packaged beside the program (fixed by its signing key), and the
// ids in the Edge and Opera add-on stores (placeholders until published there).
inline constexpr std::string_view kPackagedId = "dnmkhgbjlcpeaohfkibgnlmdcjeaoefp";
inline constexpr std::string_view kEdgeAddonsId = "edge-add-ons-id-not-published-yet";
inline constexpr std::string_view kOperaAddonsId = "opera-add-ons-id-not-published-yet";
// The extension's add-on id in the Firefox browsers.
inline constexpr std::string_view kFirefoxId = "browser-extension@skerrydownloadmanager.com";

struct SeenBrowser {
  std::string name;
  std::string version;  // may be empty
  bool operator==(const SeenBrowser&) const = default;
};

// Whether "extension-seen" exists in the data folder.
bool seen();

// The browsers of "extension-seen" in file order; empty without a data folder or a readable file.
std::vector<SeenBrowser> seen_browsers();

// One entry per line that is not blank: the name, a tab, the version. A line without a tab is
// a name with an empty version; a "\r" before "\n" is dropped; nothing else is trimmed.
std::vector<SeenBrowser> parse_seen(std::string_view text);

// Records that the extension in this browser connected, moving its line to the end. Never
// fails towards the caller.
void mark_seen(std::string_view browser, std::string_view version = {});

// The extension's page in the Chromium browsers' store; none while the store id is not a valid
// Chromium id.
std::optional<std::string> store_page();

// Exactly 32 characters, each a lower-case letter from "a" to "p".
bool valid_chromium_id(std::string_view id);

// The extension's ids in the Chromium browsers: the packaged one, then the valid store ids.
std::vector<std::string> chromium_ids();

namespace detail {
// The same over a given data folder, for tests.
bool seen_in(const std::filesystem::path& folder);
std::vector<SeenBrowser> seen_browsers_in(const std::filesystem::path& folder);
void mark_seen_in(const std::filesystem::path& folder, std::string_view browser,
                  std::string_view version);
std::optional<std::string> store_page_for(std::string_view store_id);
std::vector<std::string> chromium_ids_of(std::string_view packaged,
                                         std::initializer_list<std::string_view> store_ids);
}  // namespace detail

}  // namespace jvr_browser::extension
